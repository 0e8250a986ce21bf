// The period dialog on the screen: its two rows, the check behind "Подтвердить", and the calendar of
// its date pickers.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/calctrl.h>
#include <wx/combo.h>
#include <wx/datectrl.h>
#include <wx/stattext.h>
#include <wx/timectrl.h>
#include <wx/uiaction.h>

#include "gui/gui_test_support.h"
#include "ui/date_choice.h"
#include "ui/wx_text.h"

namespace kestal {
namespace {

using namespace std::chrono_literals;
using testing::ExpectMessageBox;
using testing::SeenMessageBox;
using testing::WindowsOf;

wxDateTime Local(int day, int hour, int minute, int second = 0) {
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day), wxDateTime::Mar, 2026,
                      static_cast<wxDateTime::wxDateTime_t>(hour), static_cast<wxDateTime::wxDateTime_t>(minute),
                      static_cast<wxDateTime::wxDateTime_t>(second));
}

int64_t Ticks(const wxDateTime& t) { return static_cast<int64_t>(t.GetTicks()); }

void Press(wxWindow* button) {
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

// The dialog on the screen, its present pinned to 15 March 2026 10:30 (changed by a test through now_).
class PeriodDialog : public ::testing::Test {
protected:
    void SetUp() override {
        dialog_ = new DateChoice(nullptr, "Построить график", [this] { return now_; });
        dialog_->Show();
        wxYield();
    }
    void TearDown() override {
        dialog_->Destroy();
        wxYield();
    }

    wxButton* ButtonLabelled(const std::string& label) const {
        for (wxButton* button : WindowsOf<wxButton>(dialog_))
            if (FromWx(button->GetLabel()) == label) return button;
        return nullptr;
    }

    wxDateTime now_ = Local(15, 10, 30);
    DateChoice* dialog_ = nullptr;
};

// The labels carried a trailing blank and, of unequal widths, pushed the second row's pickers aside.
TEST_F(PeriodDialog, RowsLineUpUnderTheirLabels) {
    std::vector<std::string> labels;
    for (wxStaticText* text : WindowsOf<wxStaticText>(dialog_)) labels.push_back(FromWx(text->GetLabel()));
    EXPECT_EQ(labels, (std::vector<std::string>{"С", "По"}));
    const auto times = WindowsOf<wxTimePickerCtrl>(dialog_);
    const auto dates = WindowsOf<wxDatePickerCtrl>(dialog_);
    ASSERT_EQ(times.size(), 2u);
    ASSERT_EQ(dates.size(), 2u);
    EXPECT_EQ(times[0]->GetPosition().x, times[1]->GetPosition().x);
    EXPECT_EQ(dates[0]->GetPosition().x, dates[1]->GetPosition().x);
}

// A refused period closed the dialog, and the operator had to enter everything again.
TEST_F(PeriodDialog, RefusedPeriodIsToldAndTheDialogStaysWithIt) {
    struct Case { const char* what; wxDateTime start; wxDateTime end; const char* told; };
    const Case cases[] = {
        {"ends after now", Local(15, 9, 0), Local(15, 10, 31),
         "Некорректно введено время: нельзя построить график позднее текущего времени!"},
        {"ends before it starts", Local(15, 9, 0), Local(14, 9, 0),
         "Некорректно введено время: конечное время меньше начального!"},
        {"empty", Local(15, 9, 0), Local(15, 9, 0), "Некорректно введено время: конечное время равно начальному!"},
    };
    for (const Case& c : cases) {
        dialog_->SetSpan(c.start, c.end);
        SeenMessageBox seen;
        wxTEST_DIALOG(Press(ButtonLabelled("Подтвердить")), ExpectMessageBox(wxID_OK, seen));
        EXPECT_EQ(seen.message, c.told) << c.what;
        EXPECT_EQ(seen.caption, "Внимание") << c.what;
        EXPECT_EQ(seen.parent, dialog_) << c.what;
        EXPECT_TRUE(dialog_->IsShown()) << c.what;
        EXPECT_EQ(dialog_->GetStart(), Ticks(c.start)) << c.what;
        EXPECT_EQ(dialog_->GetEnd(), Ticks(c.end)) << c.what;
    }
    // A quick span is checked as well: from the start of the month, on the first at midnight, is empty.
    now_ = Local(1, 0, 0);
    SeenMessageBox seen;
    wxTEST_DIALOG(Press(ButtonLabelled("С начала месяца")), ExpectMessageBox(wxID_OK, seen));
    EXPECT_EQ(seen.message, "Некорректно введено время: конечное время равно начальному!");
    EXPECT_TRUE(dialog_->IsShown());

    // Corrected, the period is taken.
    now_ = Local(15, 10, 30);
    dialog_->SetSpan(Local(15, 9, 0), Local(15, 10, 30));
    Press(ButtonLabelled("Подтвердить"));
    EXPECT_FALSE(dialog_->IsShown());
    EXPECT_EQ(dialog_->GetReturnCode(), wxID_OK);
}

// The calendar stayed open after a day was picked, over "Подтвердить", and the operator's next click
// there picked another day.
TEST_F(PeriodDialog, PickingADayClosesTheCalendar) {
    wxDatePickerCtrl* picker = WindowsOf<wxDatePickerCtrl>(dialog_).at(1);
    wxCalendarCtrl* calendar = picker->GetCalendar();
    const auto combos = WindowsOf<wxComboCtrl>(picker);
    ASSERT_EQ(combos.size(), 1u);
    wxComboCtrl* combo = combos[0];
    // Where the operator clicks, as a share of the calendar's width and height: the middle of the days
    // is a day of the month shown; the header's left arrow turns the month.
    struct Case { const char* what; double x; double y; bool closes; int monthsTurned; };
    const Case cases[] = {
        {"a day", 0.5, 0.66, true, 0},
        {"the same day again", 0.5, 0.66, true, 0},
        {"the previous month", 0.0, 0.0, false, -1},
    };
    wxUIActionSimulator simulator;
    for (const Case& c : cases) {
        const wxDateTime before = picker->GetValue();
        combo->Popup();
        ASSERT_TRUE(testing::RunMainLoopUntil([&] { return combo->IsPopupShown(); }, 5s)) << c.what;
        const wxRect area = calendar->GetScreenRect();
        // The arrow lies a few pixels inside the corner.
        const wxPoint at = area.GetPosition() + wxPoint(static_cast<int>(area.width * c.x) + 8,
                                                        static_cast<int>(area.height * c.y) + 10);
        simulator.MouseMove(at);
        wxYield();
        simulator.MouseClick();
        wxYield();
        // Longer than a double click lasts, so that a calendar that is to stay open has had its chance to close.
        const bool closed = testing::RunMainLoopUntil([&] { return !combo->IsPopupShown(); }, c.closes ? 5s : 1500ms);
        EXPECT_EQ(closed, c.closes) << c.what;
        const wxDateTime after = picker->GetValue();
        EXPECT_EQ(after.GetYear() * 12 + after.GetMonth() - before.GetYear() * 12 - before.GetMonth(), c.monthsTurned)
            << c.what << ": " << FromWx(after.FormatISODate());
        if (!closed) combo->Dismiss();
        wxYield();
    }
}

}  // namespace
}  // namespace kestal
