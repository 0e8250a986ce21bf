// The window is on screen before the units have answered: it is shown, greyed out under the
// "Подождите" box, with the groups and units of the node list file, while the node list is built; it
// refuses every command meanwhile, and then shows the whole tree and takes commands again.
#include <gtest/gtest.h>
#include <wx/progdlg.h>
#include <wx/timer.h>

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
using testing::AnswerNumberEntry;
using testing::AnswerTextEntry;
using testing::LoopbackAddress;
using testing::SeenMessageBox;
using testing::SeenNumberEntry;

// What the window looked like while its node list was being built.
struct DuringBuild {
    bool seen = false;
    bool shown = false;
    bool enabled = true;
    std::set<std::string> boxes;
    std::vector<std::string> tree;
    std::string status;
    SeenMessageBox deleteEntry;
    SeenNumberEntry periodEntry;
};

// Unit А answers late; unit Б never answers.
class StartUpTest : public testing::StationWindowTest {
protected:
    void SetUp() override {
        StartUnits("[unit " + LoopbackAddress(0) + "]\nmodel = 7\ndelay_ms = 400\nboard 2 = PSU-48\n"
                   "[unit " + LoopbackAddress(1) + "]\nsilent = yes\n");
        WriteNodeList({"[GroupNode]", "Север", "1", Address(0), "Узел А", "2", Address(1), "Узел Б"});
    }

    std::set<std::string> ShownBoxes() const {
        std::set<std::string> boxes;
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* box = dynamic_cast<wxGenericProgressDialog*>(window); box && box->IsShown())
                boxes.insert(FromWx(box->GetTitle()) + ": " + FromWx(box->GetMessage()));
        return boxes;
    }

    // Looks at the window once, the first time the loading box is up, and tries the commands there.
    void Probe(DuringBuild& during) {
        if (during.seen || !frame || ShownBoxes().count("Подождите: Идет загрузка...") == 0) return;
        during.seen = true;
        during.shown = frame->IsShownOnScreen();
        during.enabled = frame->IsEnabled();
        during.tree = TreeLines();
        // None of these may do anything: had they run, the dialogs would have been answered here.
        Click(ButtonLabelled("Получить параметры"));
        wxTEST_DIALOG(ClickMenu(MainFrame::kMenuDeleteNode),
                      AnswerTextEntry(wxID_CANCEL, "", during.deleteEntry).Optional());
        wxTEST_DIALOG(Click(ButtonLabelled("Установить период \nсбора данных")),
                      AnswerNumberEntry(wxID_CANCEL, 0, during.periodEntry).Optional());
        during.boxes = ShownBoxes();
        during.status = StatusText(0);
    }
};

TEST_F(StartUpTest, TheWindowIsShownFirstAndRefusesCommandsUntilTheTreeIsComplete) {
    ShowWindow();
    EXPECT_FALSE(frame->Loaded());

    DuringBuild during;
    wxTimer look;
    look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { Probe(during); });
    look.Start(10);
    ASSERT_TRUE(testing::RunMainLoopUntil([&] { return frame->Loaded(); }, 60s));
    look.Stop();

    ASSERT_TRUE(during.seen) << "the loading box never came up";
    EXPECT_TRUE(during.shown);
    EXPECT_FALSE(during.enabled);
    // The node list file's groups and units are there before any unit has answered.
    EXPECT_EQ(during.tree, (std::vector<std::string>{"Север |  | ", "  Узел А | " + Address(0) + " | ",
                                                     "  Узел Б | " + Address(1) + " | "}));
    EXPECT_EQ(during.boxes, std::set<std::string>{"Подождите: Идет загрузка..."});
    EXPECT_EQ(during.status, "Опроса пока не было");
    EXPECT_FALSE(during.deleteEntry.shown);
    EXPECT_FALSE(during.periodEntry.shown);

    const std::vector<std::string> lines = TreeLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Север |  | ");
    EXPECT_EQ(lines[1].substr(0, lines[1].rfind(" | ")), "  Узел А | " + Address(0));
    EXPECT_NE(testing::ParseStartTime(lines[1].substr(lines[1].rfind(" | ") + 3)), -1) << lines[1];
    EXPECT_EQ(lines[2], "    2 | PSU-48 | ");
    EXPECT_EQ(lines[3], "  Узел Б | " + Address(1) + " | N/A");
    EXPECT_TRUE(frame->IsEnabled());
    EXPECT_TRUE(ShownBoxes().empty());

    // Commands run again once the tree is complete.
    Click(ButtonLabelled("Получить параметры"));
    EXPECT_EQ(StatusText(0).rfind("Последний опрос: ", 0), 0u) << StatusText(0);
}

}  // namespace
}  // namespace kestal
