// The window is on screen at once, with the groups and units of the node list file, and never waits
// for the units: no box covers it while the node list is built and the units are asked, and a command
// given meanwhile runs once they have answered.
#include <gtest/gtest.h>
#include <wx/progdlg.h>

#include <set>
#include <string>
#include <vector>

#include "gui/gui_test_support.h"
#include "gui/station_window.h"
#include "support/unitsim_process.h"
#include "ui/main_frame.h"
#include "ui/tree_group_list.h"
#include "ui/wx_text.h"

namespace kestal {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackAddress;

// Unit А answers late; unit Б never answers.
class StartUpTest : public testing::StationWindowTest {
protected:
    void SetUp() override {
        StartUnits("[unit " + LoopbackAddress(0) + "]\nmodel = 7\ndelay_ms = 400\nboard 2 = PSU-48\n"
                   "[unit " + LoopbackAddress(1) + "]\nsilent = yes\n");
        WriteNodeList({"[GroupNode]", "Север", "1", Address(0), "Узел А", "2", Address(1), "Узел Б"});
    }

    static bool BoxShown() {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* box = dynamic_cast<wxGenericProgressDialog*>(window); box && box->IsShown()) return true;
        return false;
    }
};

// Before, the window stayed grey under the "Подождите" box until every unit had answered or timed out.
TEST_F(StartUpTest, TheWindowTakesCommandsWhileTheUnitsAreAsked) {
    ShowWindow();
    // The node list file's groups and units are there before the list is built.
    EXPECT_EQ(TreeLines(), (std::vector<std::string>{"Север |  | ", "  Узел А | " + Address(0) + " | ",
                                                     "  Узел Б | " + Address(1) + " | "}));
    ASSERT_TRUE(testing::RunMainLoopUntil([&] { return frame->Loaded(); }, 60s));

    // The units are being asked: the window is enabled, no box covers it, and the status line says
    // what runs. A poll asked for now waits for the asking and then runs.
    ASSERT_TRUE(frame->Core().Busy());
    EXPECT_TRUE(frame->IsEnabled());
    EXPECT_FALSE(BoxShown());
    EXPECT_EQ(StatusText(0), "Выполняется: опрос состава блоков");
    EXPECT_TRUE(frame->DoPoll());
    EXPECT_EQ(StatusText(1), "Ждут: опрос");
    WaitForCore();

    const std::vector<std::string> lines = TreeLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Север |  | ");
    EXPECT_EQ(lines[1].substr(0, lines[1].rfind(" | ")), "  Узел А | " + Address(0));
    EXPECT_NE(testing::ParseStartTime(lines[1].substr(lines[1].rfind(" | ") + 3)), -1) << lines[1];
    EXPECT_EQ(lines[2], "    2 | PSU-48 | ");
    EXPECT_EQ(lines[3], "  Узел Б | " + Address(1) + " | N/A");
    EXPECT_EQ(StatusText(0).rfind("Последний опрос: ", 0), 0u) << StatusText(0);
}

}  // namespace
}  // namespace kestal
