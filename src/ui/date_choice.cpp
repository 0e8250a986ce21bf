/*
 * Lays out the period dialog and turns what its pickers hold into Unix seconds. Accepting goes
 * through Confirm: "Подтвердить" calls it directly, a quick button first writes both ends with
 * SetSpan. Confirm reads the pickers back through GetStart and GetEnd, so a quick span is checked
 * as the controls hold it, not as it was computed. The functions that give a span's start take the
 * present as an argument, so one reading of clock_ serves both ends.
 */
#include "ui/date_choice.h"

#include <wx/button.h>
#include <wx/datectrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/timectrl.h>

#include "network/history_period.h"
#include "platform/prompter.h"
#include "ui/calendar_pick.h"
#include "ui/message_box.h"
#include "ui/station_look.h"
#include "ui/wx_text.h"

namespace kestal {

namespace {

// ResetTime changes the object it is called on, hence the copy.
wxDateTime Midnight(const wxDateTime& day) { return wxDateTime(day).ResetTime(); }

}  // namespace

// At 14:20 the span starts at 13:20; at 00:20 a full hour back would be yesterday, so it starts at
// 00:00 today.
wxDateTime DateChoice::LastHourStart(const wxDateTime& now) {
    if (now.GetHour() == 0) return Midnight(now);
    return now - wxTimeSpan::Hour();
}

// On the 15th at 14:20 the span starts on the 14th at 14:20. wxDateSpan steps by the calendar and
// keeps the time of day, so the span is not exactly 24 hours long across a clock change.
wxDateTime DateChoice::LastDayStart(const wxDateTime& now) {
    if (now.GetDay() == 1) return Midnight(now);
    return now - wxDateSpan::Day();
}

wxDateTime DateChoice::MonthStart(const wxDateTime& now) { return Midnight(now).SetDay(1); }

DateChoice::DateChoice(wxWindow* parent, const std::string& title, Clock clock)
    : wxDialog(parent, wxID_ANY, ToWx(title), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "dialog"),
      clock_(std::move(clock)) {
    ApplyStationFont(this);
    const wxDateTime now = clock_();
    const wxDateTime start = LastDayStart(now);
    startDate_ = new wxDatePickerCtrl(this, wxID_ANY, start, wxDefaultPosition, wxDefaultSize, wxDP_DROPDOWN,
                                      wxDefaultValidator, "datectrl");
    startTime_ = new wxTimePickerCtrl(this, wxID_ANY, start, wxDefaultPosition, wxDefaultSize, wxTP_DEFAULT,
                                      wxDefaultValidator, "timectrl");
    endDate_ = new wxDatePickerCtrl(this, wxID_ANY, now, wxDefaultPosition, wxDefaultSize, wxDP_DROPDOWN,
                                    wxDefaultValidator, "datectrl");
    endTime_ = new wxTimePickerCtrl(this, wxID_ANY, now, wxDefaultPosition, wxDefaultSize, wxTP_DEFAULT,
                                    wxDefaultValidator, "timectrl");

    CloseCalendarOnPick(*startDate_);
    CloseCalendarOnPick(*endDate_);

    auto* quick = new wxBoxSizer(wxHORIZONTAL);
    const struct {
        const wchar_t* label;
        wxDateTime (*start)(const wxDateTime&);
    } spans[] = {{L"За последний час", &LastHourStart},
                 {L"За последний день", &LastDayStart},
                 {L"С начала месяца", &MonthStart}};
    for (const auto& span : spans) {
        auto* button = new wxButton(this, wxID_ANY, span.label);
        // The function pointer is captured by value: `spans` is gone by the time the button is
        // pressed.
        button->Bind(wxEVT_BUTTON, [this, start = span.start](wxCommandEvent&) { ChooseQuickSpan(start); });
        quick->Add(button, wxSizerFlags().Centre());
    }

    // One row per end, in columns: the labels' widths differ, the pickers line up.
    auto* period = new wxFlexGridSizer(3, wxSize(5, 5));
    // The grid has three columns and fills them in the order of adding, so each call must add
    // exactly three cells.
    auto row = [this, period](const wchar_t* label, wxTimePickerCtrl* time, wxDatePickerCtrl* date) {
        period->Add(new wxStaticText(this, wxID_ANY, label), wxSizerFlags().CentreVertical());
        period->Add(time, wxSizerFlags().CentreVertical());
        period->Add(date, wxSizerFlags().CentreVertical());
    };
    row(L"С", startTime_, startDate_);
    row(L"По", endTime_, endDate_);

    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, L"Подтвердить"));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, L"Отменить"));
    buttons->Realize();
    // The handler does not call Skip, so wxDialog's own handling of wxID_OK, which would close the
    // dialog without the check, does not run.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Confirm(); }, wxID_OK);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(quick, wxSizerFlags().Centre());
    outer->AddSpacer(10);
    outer->Add(period);
    outer->AddSpacer(15);
    outer->Add(buttons);
    // A margin on every side, so that "С" and "По" do not touch the dialog's edge.
    auto* framed = new wxBoxSizer(wxVERTICAL);
    framed->Add(outer, wxSizerFlags(1).Expand().Border(wxALL, 10));
    SetSizerAndFit(framed);
}

// Each picker gets the whole moment, but Ticks later takes only the day from a date picker and
// only the time from a time picker.
void DateChoice::SetSpan(const wxDateTime& start, const wxDateTime& end) {
    startDate_->SetValue(start);
    startTime_->SetValue(start);
    endDate_->SetValue(end);
    endTime_->SetValue(end);
}

// A refused quick span stays in the pickers, since Confirm leaves the dialog open.
void DateChoice::ChooseQuickSpan(wxDateTime (*start)(const wxDateTime&)) {
    const wxDateTime now = clock_();
    SetSpan(start(now), now);
    Confirm();
}

// The present is read anew here, so after a quick button it may be slightly later than the end
// just set. An empty text from CheckPeriod means the period is accepted.
void DateChoice::Confirm() {
    const std::string refused = CheckPeriod(GetStart(), GetEnd(), static_cast<int64_t>(clock_().GetTicks()));
    if (!refused.empty()) {
        ShowNoticeOver(*this, refused, kCaptionWarning);
        return;
    }
    // Set here too: a dialog that is not modal is only hidden by EndDialog.
    SetReturnCode(wxID_OK);
    EndDialog(wxID_OK);
}

// Joins the day of one picker with the time of the other as local time. Milliseconds are 0, and
// any time of day the date picker's own value carries is ignored. A picker without a usable value
// gives -1, which Confirm passes on to CheckPeriod.
int64_t DateChoice::Ticks(const wxDatePickerCtrl* date, const wxTimePickerCtrl* time) {
    const wxDateTime day = date->GetValue();
    int hour = 0, minute = 0, second = 0;
    if (!day.IsValid() || !time->GetTime(&hour, &minute, &second)) return -1;
    const wxDateTime moment(day.GetDay(), day.GetMonth(), day.GetYear(), static_cast<wxDateTime::wxDateTime_t>(hour),
                            static_cast<wxDateTime::wxDateTime_t>(minute),
                            static_cast<wxDateTime::wxDateTime_t>(second), 0);
    if (!moment.IsValid()) return -1;
    return static_cast<int64_t>(moment.GetTicks());
}

int64_t DateChoice::GetStart() const { return Ticks(startDate_, startTime_); }

int64_t DateChoice::GetEnd() const { return Ticks(endDate_, endTime_); }

}  // namespace kestal
