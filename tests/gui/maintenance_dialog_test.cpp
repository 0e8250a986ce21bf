// Maintenance from the tree: the context menu's items by row, the dialog adding a group's weekly period
// that the tree then marks, refusing a period without a weekday, and removing the period chosen.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/timectrl.h>

#include <chrono>
#include <ctime>

#include "gui/gui_test_support.h"
#include "gui/station_window.h"
#include "network/maintenance/maintenance_schedule.h"
#include "ui/maintenance_dialog.h"
#include "ui/tree_context_menu.h"
#include "ui/tree_group_list.h"
#include "ui/wx_text.h"

namespace kestal {
namespace {

using testing::ExpectMessageBox;
using testing::SeenMessageBox;
using OnMaintenanceDialog = testing::OnDialog<MaintenanceDialog>;
using namespace std::chrono_literals;

// `minute` counts from midnight and must stay below a full day, since the picker takes hours 0 to
// 23: 615 gives 10:15.
void SetMinute(wxTimePickerCtrl* picker, int minute) { picker->SetTime(minute / 60, minute % 60, 0); }

// Every day, from an hour before now to an hour after: now is covered, whatever the time of day.
void FillWeeklyAroundNow(MaintenanceDialog& dialog, bool withDays) {
    dialog.WeeklyChoice()->SetValue(true);
    // Sets each box either way, so the result does not depend on what the dialog ticked
    // beforehand.
    for (int day = 0; day < 7; ++day) dialog.DayBox(day)->SetValue(withDays);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Local time, because the pickers hold times of the local day.
    localtime_r(&now, &local);
    const int minute = local.tm_hour * 60 + local.tm_min;
    // Adding a day before subtracting keeps the remainder from going negative. At 00:20 the start
    // is (20 + 1440 - 60) % 1440 = 1400, or 23:20, and the end is 01:20. Such a period crosses
    // midnight and began the day before, which is why all seven days are ticked.
    SetMinute(dialog.WeeklyStart(), (minute + kMinutesPerDay - 60) % kMinutesPerDay);
    SetMinute(dialog.WeeklyEnd(), (minute + 60) % kMinutesPerDay);
    dialog.CommentField()->SetValue(L"замена платы");
}

class MaintenanceDialogTest : public testing::StationWindowTest {
protected:
    void SetUp() override {
        // A group is its marker and its name, followed by three lines for each unit: number,
        // address, name. Units 1 and 2 belong to the first group and 3 to the second. The list is
        // written before the window opens, so the window finds it when it loads.
        WriteNodeList({"[GroupNode]", "Север", "1", "no address", "Узел А", "2", "no address", "Узел Б",
                       "[GroupNode]", "Юг", "3", "no address", "Узел В"});
        OpenWindow();
    }
    // Column 3 holds the maintenance mark and is empty for a unit without one. The row is looked
    // up by path on each call, so no item is kept across a change of the tree.
    std::string State(const std::vector<std::string>& path) { return frame->Tree()->Text(Row(path), 3); }
    TreeClick ClickOn(const std::vector<std::string>& path) { return frame->TreeMenu().ClickOn(Row(path)); }
};

TEST_F(MaintenanceDialogTest, TheMenuOffersMaintenanceOnUnitsGroupsAndTheNetwork) {
    const TreeClick unit = ClickOn({"Север", "Узел Б"});
    EXPECT_EQ(unit.kind, TreeClick::Kind::Unit);
    EXPECT_EQ(unit.unit, 2);
    EXPECT_EQ(ClickOn({"Юг"}).kind, TreeClick::Kind::Group);
    // An invalid item stands for a click beside the rows.
    EXPECT_EQ(frame->TreeMenu().ClickOn(wxDataViewItem()).kind, TreeClick::Kind::Network);
    EXPECT_EQ(frame->TreeMenu().Labels(unit), (std::vector<std::string>{"Обслуживание…", "Обслуживание всей сети…"}));
    // A default click gets the single entry, without a second one for the whole network.
    EXPECT_EQ(frame->TreeMenu().Labels(TreeClick{}), (std::vector<std::string>{"Обслуживание…"}));
}

TEST_F(MaintenanceDialogTest, AGroupsPeriodIsAddedMarkedInTheTreeAndRemoved) {
    std::string title;
    size_t listed = 0;
    // Choose opens the dialog modally: the callback works in it while it is open, then it is
    // closed with Cancel. The period survives that, so Add alone is enough to store it. What the
    // checks need is copied out, as they run after the dialog has closed.
    wxTEST_DIALOG(frame->TreeMenu().Choose(ClickOn({"Север"}), "Обслуживание…"),
                  OnMaintenanceDialog(
                      [&](MaintenanceDialog& dialog) {
                          title = FromWx(dialog.GetTitle());
                          FillWeeklyAroundNow(dialog, true);
                          dialog.Add();
                          // The list and the file are read only after the core has finished the
                          // work Add gave it.
                          WaitForCore();
                          listed = dialog.Listed().size();
                      },
                      wxID_CANCEL));
    EXPECT_EQ(title, "Обслуживание: группа Север");
    ASSERT_EQ(listed, 1u);
    const MaintenanceFile file = ReadMaintenanceFile(station / "data" / kMaintenanceFileName);
    ASSERT_EQ(file.periods.size(), 1u);
    EXPECT_EQ(file.periods[0].target, MaintenanceTarget::Group("Север"));
    EXPECT_EQ(file.periods[0].comment, "замена платы");
    // Only the start of the text is compared, because the end time depends on when the test runs.
    // Both units of the group carry the mark, while the unit of the other group stays empty.
    EXPECT_NE(State({"Север", "Узел А"}).find("обслуживание до "), std::string::npos) << State({"Север", "Узел А"});
    EXPECT_NE(State({"Север", "Узел Б"}).find("обслуживание до "), std::string::npos);
    EXPECT_EQ(State({"Юг", "Узел В"}), "");

    wxTEST_DIALOG(frame->TreeMenu().Choose(ClickOn({"Север"}), "Обслуживание…"),
                  OnMaintenanceDialog(
                      [&](MaintenanceDialog& dialog) {
                          // RemoveChosen works on the selected row; row 0 is the one period
                          // listed.
                          dialog.PeriodList()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
                          dialog.RemoveChosen();
                          WaitForCore();
                          listed = dialog.Listed().size();
                      },
                      wxID_CANCEL));
    EXPECT_EQ(listed, 0u);
    EXPECT_TRUE(ReadMaintenanceFile(station / "data" / kMaintenanceFileName).periods.empty());
    EXPECT_EQ(State({"Север", "Узел А"}), "");
}

TEST_F(MaintenanceDialogTest, AWeeklyPeriodWithoutADayIsRefusedOverTheDialog) {
    SeenMessageBox seen;
    // Starts at 1 so that the 0 expected below proves the callback ran and read the list.
    size_t listed = 1;
    wxTEST_DIALOG(frame->TreeMenu().Choose(ClickOn({"Юг", "Узел В"}), "Обслуживание…"),
                  OnMaintenanceDialog(
                      [&](MaintenanceDialog& dialog) {
                          FillWeeklyAroundNow(dialog, false);
                          // The inner expectation answers the message box while the outer one
                          // keeps the maintenance dialog open. The wait is inside it too, so a box
                          // that comes up during the core's work is still answered.
                          wxTEST_DIALOG(
                              {
                                  dialog.Add();
                                  WaitForCore();
                              },
                              ExpectMessageBox(wxID_OK, seen));
                          listed = dialog.Listed().size();
                      },
                      wxID_CANCEL));
    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(seen.message, "Не выбран ни один день недели.");
    EXPECT_EQ(listed, 0u);
    // The refused period left no file behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(station / "data" / kMaintenanceFileName));
}

}  // namespace
}  // namespace kestal
