// The threshold dialog in real windows over units simulated on loopback: what a save stores, how a
// field is read, how the dialog closes and whether its rows fit.
#include <gtest/gtest.h>
#include <wx/spinctrl.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include <chrono>
#include <functional>

#include "gui/gui_test_support.h"
#include "gui/station_window.h"
#include "support/temp_folder.h"
#include "network/node_list.h"
#include "ui/bound_dlg.h"
#include "ui/tree_group_list.h"
#include "ui/wx_text.h"

namespace kestal {
namespace {

using testing::ExpectMessageBox;
using testing::SeenMessageBox;

// Runs `act` on the threshold dialog when it is shown modally, then ends it.
using OnBoundDlg = testing::OnDialog<BoundDlg>;
using testing::WindowsOf;

void Choose(BoundDlg& dialog, int entry) {
    wxChoice* choice = WindowsOf<wxChoice>(&dialog).at(0);
    choice->SetSelection(entry);
    wxCommandEvent picked(wxEVT_CHOICE, choice->GetId());
    picked.SetInt(entry);
    picked.SetEventObject(choice);
    choice->GetEventHandler()->ProcessEvent(picked);
}

// The limit fields of the rows, in order (the alarm rule's field lies in a box of its own).
std::vector<wxTextCtrl*> RowFields(BoundDlg& dialog) {
    std::vector<wxTextCtrl*> fields = WindowsOf<wxTextCtrl>(&dialog);
    std::erase_if(fields, [&dialog](wxTextCtrl* field) { return field->GetParent() != &dialog; });
    return fields;
}

// Types `lower` and `upper` into row `row` and presses "Сохранить".
void SaveRow(BoundDlg& dialog, size_t row, const std::string& lower, const std::string& upper) {
    std::vector<wxTextCtrl*> fields = RowFields(dialog);
    fields.at(2 * row)->SetValue(ToWx(lower));
    fields.at(2 * row + 1)->SetValue(ToWx(upper));
    wxButton* save = WindowsOf<wxButton>(&dialog).at(0);
    ASSERT_EQ(FromWx(save->GetLabel()), "Сохранить");
    wxCommandEvent click(wxEVT_BUTTON, save->GetId());
    click.SetEventObject(save);
    save->GetEventHandler()->ProcessEvent(click);
}

std::vector<std::string> FieldTexts(BoundDlg& dialog) {
    std::vector<std::string> texts;
    for (wxTextCtrl* field : RowFields(dialog)) texts.push_back(FromWx(field->GetValue()));
    return texts;
}

// Unit 1 (Москва-1): a power board in slot 1 and a switch in slot 3; unit 2 (Москва-2): a switch in
// slot 3. Each board has limits of its own.
class BoundDlgTest : public testing::StationWindowTest {
protected:
    void SetUp() override {
        StartUnits("[unit " + testing::LoopbackAddress(0) + "]\nboard 1 = PSU-48\nboard 3 = ETH-8\n"
                   "[unit " + testing::LoopbackAddress(1) + "]\nboard 3 = ETH-8\n");
        WriteNodeList({"[GroupNode]", "Центр", "1", Address(0), "Москва-1", "2", Address(1), "Москва-2"});
        Limit("Москва-1", 1, "1\n-1\n5\n1.234\n5.678\n0\n0\n0\n0\n0\n0\n");
        Limit("Москва-1", 3, "5\n0\n45\n3.1\n3.5\n0\n0\n");
        Limit("Москва-2", 3, "5\n10\n50\n3\n3.6\n1\n8\n");
        OpenWindow();
    }

    void Limit(const std::string& unit, int slot, const std::string& bytes) {
        std::filesystem::create_directories(station / "rrd" / unit);
        testing::WriteFileBytes(station / "rrd" / unit / (std::to_string(slot) + ".txt"), bytes);
    }
    std::string LimitFile(const std::string& unit, int slot) {
        return testing::ReadFileBytes(station / "rrd" / unit / (std::to_string(slot) + ".txt"));
    }
};

// Before, a save stored every row as the fields showed it: a save of the switches' temperature in type
// mode set their voltage limits to the type's 0..0, and a unit's save rounded its other limits to two
// decimals and turned a pair (-1, 5) into (0, 0).
TEST_F(BoundDlgTest, SaveStoresOnlyTheChangedRowAndShowsWhatEachRowHolds) {
    struct Case {
        int unit;  // 0: type mode
        int entry;
        size_t row;
        std::string lower, upper;
        std::vector<std::pair<std::string, std::string>> files;  // (unit, bytes) of the slot shown
        int slot;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases{
        {0, 4, 0, "0.00", "35", {{"Москва-1", "5\n0\n35\n3.1\n3.5\n0\n0\n"}, {"Москва-2", "5\n0\n35\n3\n3.6\n1\n8\n"}}, 3,
         {"0.00", "35.00", "0.00", "0.00", "0.00", "0.00"}},
        {1, 0, 2, "0", "5", {{"Москва-1", "1\n-1\n5\n1.234\n5.678\n0\n5\n0\n0\n0\n0\n"}}, 1,
         {"0", "0", "1.23", "5.68", "0.00", "5.00", "0.00", "0.00", "0.00", "0.00"}},
    };
    for (const Case& c : cases) {
        SeenMessageBox question;
        std::vector<std::string> shown;
        const auto act = [&](BoundDlg& dialog) {
            if (c.entry > 0) Choose(dialog, c.entry);
            SaveRow(dialog, c.row, c.lower, c.upper);
            shown = FieldTexts(dialog);
        };
        if (c.unit == 0) {
            wxTEST_DIALOG(ClickMenu(MainFrame::kMenuCommonLimits), OnBoundDlg(act, wxID_CANCEL), ExpectMessageBox(wxID_YES, question));
        } else {
            BoundDlg dialog(frame, frame->Core(), c.unit);
            wxTEST_DIALOG(dialog.ShowModal(), OnBoundDlg(act, wxID_CANCEL), ExpectMessageBox(wxID_YES, question));
        }
        EXPECT_TRUE(question.shown) << c.unit;
        WaitForCore();
        for (const auto& [unit, bytes] : c.files) EXPECT_EQ(LimitFile(unit, c.slot), bytes) << unit;
        EXPECT_EQ(shown, c.shown) << c.unit;
    }
}

// The alarm rule below the rows belongs to the chosen board's type: saved with the limits (alone
// here), written to data/alarms.ini, and shown for every board of that type.
TEST_F(BoundDlgTest, TheAlarmRuleOfTheBoardsTypeIsSavedAndShownForItsBoards) {
    const auto setRule = [](BoundDlg& dialog, int beginAfter, double band) {
        WindowsOf<wxSpinCtrl>(&dialog).at(0)->SetValue(beginAfter);
        WindowsOf<wxSpinCtrlDouble>(&dialog).at(0)->SetValue(band);
        wxButton* save = WindowsOf<wxButton>(&dialog).at(0);
        wxCommandEvent click(wxEVT_BUTTON, save->GetId());
        click.SetEventObject(save);
        save->GetEventHandler()->ProcessEvent(click);
    };
    SeenMessageBox question;
    BoundDlg dialog(frame, frame->Core(), 1);
    const auto onSwitch = [&](BoundDlg& d) {
        Choose(d, 1);  // the switch in slot 3
        setRule(d, 3, 12.5);
    };
    wxTEST_DIALOG(dialog.ShowModal(), OnBoundDlg(onSwitch, wxID_CANCEL),
                  ExpectMessageBox(wxID_YES, question));
    EXPECT_TRUE(question.shown);
    EXPECT_EQ(question.message, "Вы действительно хотите изменить границы блока?");
    WaitForCore();
    const std::string switchType = List().GetBoardTypeBySlot(1, 3).name;
    EXPECT_EQ(List().Alarms().RuleOf(switchType), (AlarmRule{3, 1, 12.5}));
    EXPECT_EQ(List().Alarms().RuleOf(List().GetBoardTypeBySlot(1, 1).name), AlarmRule{});
    EXPECT_NE(testing::ReadFileBytes(station / "data" / "alarms.ini").find("begin_after." + switchType + "=3\n"),
              std::string::npos);
    // Москва-2's switch is of the same type: its dialog shows the rule.
    std::vector<int> spins;
    BoundDlg other(frame, frame->Core(), 2);
    wxTEST_DIALOG(other.ShowModal(), OnBoundDlg([&](BoundDlg& d) {
                      for (wxSpinCtrl* spin : WindowsOf<wxSpinCtrl>(&d)) spins.push_back(spin->GetValue());
                  }, wxID_CANCEL));
    EXPECT_EQ(spins, (std::vector<int>{3, 1}));
}

TEST_F(BoundDlgTest, FieldTakesADecimalCommaAndAnythingElseIsNamedBeforeTheQuestion) {
    struct Case {
        std::string lower, upper;
        std::string warning;  // empty: stored
        LimitPair stored;
    };
    const std::string row = "Строка «Температура, °C», ";
    const std::vector<Case> cases{
        {"1,5", "2", "", {1.5, 2}},
        {"1,5x", "2", row + "нижняя граница: не число. Границы не сохранены.", {1.5, 2}},
        {"abc", "2", row + "нижняя граница: не число. Границы не сохранены.", {1.5, 2}},
        {"", "2", row + "нижняя граница: не число. Границы не сохранены.", {1.5, 2}},
        {"1", "1e999", row + "верхняя граница: число вне допустимых пределов. Границы не сохранены.", {1.5, 2}},
        {"1.50", "2.00", "Ни одна граница не изменена: сохранять нечего.", {1.5, 2}},
    };
    for (const Case& c : cases) {
        SeenMessageBox box;
        std::vector<std::string> shown;
        BoundDlg dialog(frame, frame->Core(), 2);
        const OnBoundDlg act([&](BoundDlg& shownDialog) {
            SaveRow(shownDialog, 0, c.lower, c.upper);
            shown = FieldTexts(shownDialog);
        });
        if (c.warning.empty()) {
            wxTEST_DIALOG(dialog.ShowModal(), act, ExpectMessageBox(wxID_YES, box));
            ASSERT_GE(shown.size(), 2u);
            EXPECT_EQ(shown[0], "1.50");
        } else {
            wxTEST_DIALOG(dialog.ShowModal(), act, ExpectMessageBox(wxID_OK, box));
            EXPECT_EQ(box.message, c.warning);
            EXPECT_EQ(box.caption, "Внимание");
        }
        WaitForCore();
        EXPECT_EQ(List().GetBounds(2, 3).at(0), c.stored) << c.lower << " " << c.upper;
    }
}

// Before, Escape did nothing: the dialog has no Cancel button for the toolkit to press.
TEST_F(BoundDlgTest, EscapeClosesTheDialog) {
    bool closed = false;
    wxTEST_DIALOG(ClickMenu(MainFrame::kMenuCommonLimits), OnBoundDlg([&](BoundDlg& dialog) {
                      dialog.Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& event) {
                          closed = true;
                          event.Skip();
                      });
                      wxKeyEvent escape(wxEVT_CHAR_HOOK);
                      escape.m_keyCode = WXK_ESCAPE;
                      escape.SetEventObject(RowFields(dialog).at(0));
                      dialog.GetEventHandler()->ProcessEvent(escape);
                  }));
    EXPECT_TRUE(closed);
}

// Before, a type chosen while the dialog was on the screen was fitted before its new fields had their
// final size: the fields were cut short and the upper-limit ones cut off at the dialog's right edge.
TEST_F(BoundDlgTest, EveryTypesRowsFitTheDialog) {
    auto* dialog = new BoundDlg(frame, frame->Core());
    dialog->Show();
    testing::RunMainLoopAtMost(std::chrono::milliseconds(300));
    const int fieldHeight = RowFields(*dialog).at(0)->GetSize().y;
    const auto fits = [&] {
        const wxRect client(dialog->GetClientSize());
        for (wxWindow* child : dialog->GetChildren())
            if (!client.Contains(child->GetRect())) return false;
        for (wxTextCtrl* field : RowFields(*dialog))
            if (field->GetSize().y != fieldHeight) return false;
        return true;
    };
    EXPECT_TRUE(fits());
    const int entries = static_cast<int>(WindowsOf<wxChoice>(dialog).at(0)->GetCount());
    for (int entry : {1, 4, 3, 2, 0, 4}) {
        ASSERT_LT(entry, entries);
        Choose(*dialog, entry);
        testing::RunMainLoopAtMost(std::chrono::milliseconds(300));
        EXPECT_TRUE(fits()) << "entry " << entry << ": " << dialog->GetClientSize().x << " x "
                            << dialog->GetClientSize().y << ", fields "
                            << RowFields(*dialog).at(0)->GetSize().y << " high, first "
                            << fieldHeight;
    }
    dialog->Destroy();
}

}  // namespace
}  // namespace kestal
