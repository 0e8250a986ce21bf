// The station at work in its window, against units simulated on loopback: the tree after start, a poll
// listing the readings outside their limits (and storing every reading, read back with rrdtool), a poll
// that finds a new board, and the window kept alive but closed to commands while a poll runs.
#include <gtest/gtest.h>
#include <wx/progdlg.h>
#include <wx/timer.h>

#include <chrono>
#include <map>
#include <ctime>
#include <regex>
#include <thread>

#include "gui/gui_test_support.h"
#include "gui/station_window.h"
#include "support/rrd_reading.h"
#include "support/unitsim_process.h"
#include "ui/graph_frame.h"
#include "ui/log_grid.h"
#include "ui/tree_group_list.h"
#include "ui/station_tree_model.h"
#include "ui/tree_node_data.h"
#include "ui/wx_text.h"

namespace kestal {
namespace {

using namespace std::chrono_literals;
using testing::ExpectMessageBox;
using testing::LoopbackAddress;
using testing::ParseStartTime;
using testing::SeenMessageBox;

std::vector<GraphFrame*> GraphFrames() {
    std::vector<GraphFrame*> frames;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* frame = dynamic_cast<GraphFrame*>(window); frame && !frame->IsBeingDeleted()) frames.push_back(frame);
    return frames;
}

// Unit 1 (Узел А): a power board in slot 2 and a switch in slot 5, up for an hour. Unit 2 (Узел Б): a
// switch in slot 4. Unit 3 (Узел В): silent. Units 1 and 3 are in "Север", unit 2 in "Юг".
std::string Units() {
    return "[unit " + LoopbackAddress(0) + "]\nmodel = 7\nuptime = 360000\n"
           "board 2 = PSU-48\nparam 2 .3.0 = 480\nparam 2 .4.0 = 121\nparam 2 .5.0 = 250\nparam 2 .6.0 = 315\n"
           "param 2 .7.0 = 3000\n"
           "board 5 = ETH-8\nparam 5 .3.0 = 400\nparam 5 .4.0 = 3300\nparam 5 .5.0 = 4\n"
           "board 7 = PSU-48R\nappear 7 = signal 1\nparam 7 .3.0 = 470\nparam 7 .4.0 = 122\nparam 7 .5.0 = 100\n"
           "param 7 .6.0 = 290\nparam 7 .7.0 = 2500\n"
           "[unit " + LoopbackAddress(1) + "]\nmodel = 9\nuptime = 8640000\n"
           "board 4 = ETH-8\nparam 4 .3.0 = 452\nparam 4 .4.0 = 3300\nparam 4 .5.0 = 8\n"
           "[unit " + LoopbackAddress(2) + "]\nsilent = yes\n";
}

class StationPollTest : public testing::StationWindowTest {
protected:
    void SetUp() override {
        StartUnits(Units());
        WriteNodeList({"[GroupNode]", "Север", "1", Address(0), "Узел А", "3", Address(2), "Узел В",
                       "[GroupNode]", "Юг", "2", Address(1), "Узел Б"});
        OpenWindow();
        // rrdtool refuses two updates of one file within one second: each poll comes ten minutes later.
        OnCore([&](NodeList& list) { list.SetClock([this] { return now += 600; }); });
    }

    std::time_t now = std::time(nullptr);

    std::vector<std::vector<std::string>> GridRows() const {
        std::vector<std::vector<std::string>> rows;
        log_grid::LogGrid* grid = frame->Grid();
        for (int row = 0; row < grid->GetNumberRows(); ++row) {
            std::vector<std::string> texts;
            for (int column = 0; column < grid->GetNumberCols(); ++column)
                texts.push_back(FromWx(grid->GetCellValue(row, column)));
            rows.push_back(texts);
        }
        return rows;
    }

    void Poll() { Click(ButtonLabelled("Получить параметры")); }
};


// The status line keeps "Последний опрос: <time>" and tells after it how long the poll took; "Файл →
// Статистика опроса" draws the figures the station keeps of its polls. Before, neither was there.
TEST_F(StationPollTest, TheStatusLineTellsHowLongThePollTookAndTheMenuDrawsThePollFigures) {
    SeenMessageBox none;
    wxTEST_DIALOG(ClickMenu(MainFrame::kMenuPollStatistics), ExpectMessageBox(wxID_OK, none));
    EXPECT_EQ(none.message, "Статистики опроса пока нет: станция ещё не опрашивала блоки.");
    EXPECT_EQ(none.caption, "Статистика опроса");
    EXPECT_TRUE(GraphFrames().empty());

    Poll();
    const std::string status = StatusText(0);
    EXPECT_TRUE(std::regex_match(status, std::regex("Последний опрос: [0-9]{2}\\.[0-9]{2}\\.[0-9]{2} [0-9]{2}:[0-9]{2} "
                                                    "\\([0-9]+,[0-9] с\\)")))
        << status;
    // The silent unit's timeout window (four tries of half a second) is in the duration.
    const std::string seconds = status.substr(status.rfind('(') + 1);
    EXPECT_GE(std::stoi(seconds), 2) << status;

    ClickMenu(MainFrame::kMenuPollStatistics);
    const std::vector<GraphFrame*> frames = GraphFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(frames[0]->HasPicture());
    const std::string title = FromWx(frames[0]->GetTitle());
    EXPECT_EQ(title.rfind("Станция (Статистика опроса): Длительность опроса, с; ", 0), 0u) << title;
    EXPECT_EQ(frames[0]->Span().Length(), 24 * 60 * 60);
    EXPECT_TRUE(std::filesystem::exists(station / "rrd" / "\\station.rrd"));

    // The station opened again tells that poll, as its database holds it, rather than "no poll yet".
    CloseWindow();
    OpenWindow();
    EXPECT_EQ(StatusText(0), status);
}

TEST_F(StationPollTest, TreeShowsGroupsUnitsAndBoardsWithStartTimes) {
    const std::vector<std::string> lines = TreeLines();
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "Север |  | ");
    EXPECT_EQ(lines[1].substr(0, lines[1].rfind(" | ")), "  Узел А | " + Address(0));
    EXPECT_EQ(lines[2], "    2 | PSU-48 | ");
    EXPECT_EQ(lines[3], "    5 | ETH-8 | ");
    EXPECT_EQ(lines[4], "  Узел В | " + Address(2) + " | N/A");
    EXPECT_EQ(lines[5], "Юг |  | ");
    EXPECT_EQ(lines[6].substr(0, lines[6].rfind(" | ")), "  Узел Б | " + Address(1));
    EXPECT_EQ(lines[7], "    4 | ETH-8 | ");

    // Each unit its own start time, though their ids interleave across the groups: an hour ago, a day ago.
    const long long now = std::time(nullptr);
    const long long startA = ParseStartTime(lines[1].substr(lines[1].rfind(" | ") + 3));
    const long long startB = ParseStartTime(lines[6].substr(lines[6].rfind(" | ") + 3));
    EXPECT_NEAR(startA, now - 3600, 30) << lines[1];
    EXPECT_NEAR(startB, now - 86400, 30) << lines[6];

    // A data view over the tree's own model; each row stands for its group, unit, or unit and slot.
    TreeGroupList* tree = frame->Tree();
    EXPECT_EQ(tree->GetName(), "tree");
    EXPECT_NE(dynamic_cast<const StationTreeModel*>(tree->GetModel()), nullptr);
    const wxDataViewItem north = tree->Children().at(0);
    EXPECT_FALSE(tree->IsExpanded(north));
    const wxDataViewItem unitA = tree->Children(north).at(0);
    const NodeParam* unitData = tree->UnitOf(unitA);
    ASSERT_NE(unitData, nullptr);
    EXPECT_EQ(unitData->id, 1);
    EXPECT_EQ(tree->GroupOf(unitA), nullptr);
    EXPECT_FALSE(tree->BoardOf(unitA));
    const std::optional<BoardRow> boardData = tree->BoardOf(tree->Children(unitA).at(1));
    ASSERT_TRUE(boardData);
    EXPECT_EQ(boardData->unit.name, "Узел А");
    EXPECT_EQ(boardData->slot, 5);
    const GroupParam* groupData = tree->GroupOf(north);
    ASSERT_NE(groupData, nullptr);
    EXPECT_EQ(groupData->nodes.size(), 2u);
    EXPECT_EQ(tree->UnitOf(north), nullptr);
}

TEST_F(StationPollTest, PollListsReadingsOutsideTheirLimitsAndStoresEveryReading) {
    // Unit 1, power board: 31.5 degrees over (0, 30); 48.0 V equal to its upper limit gives no row.
    OnCore([&](NodeList& list) { list.SetBound(1, 2, 3, 0, 30); });
    OnCore([&](NodeList& list) { list.SetBound(1, 2, 0, 40, 48); });
    // Unit 1, switch: 40 degrees over (-5, 5). Unit 2, switch: 3.3 V under (3.5, 4); 8 links with
    // (0, 0), no limits.
    OnCore([&](NodeList& list) { list.SetBound(1, 5, 0, -5, 5); });
    OnCore([&](NodeList& list) { list.SetBound(2, 4, 1, 3.5, 4); });
    OnCore([&](NodeList& list) { list.SetBound(2, 4, 2, 0, 0); });

    Poll();
    const std::string status = StatusText(0);
    ASSERT_EQ(status.rfind("Последний опрос: ", 0), 0u) << status;
    const std::string time = status.substr(std::string("Последний опрос: ").size(), 14);  // dd.mm.yy HH:MM

    using Row = std::vector<std::string>;
    EXPECT_EQ(GridRows(), (std::vector<Row>{
                              {"Узел А", "2", "Температура, °C", "31.50", "0.00", "30.00", time},
                              {"Узел А", "5", "Температура, °C", "40.00", "-5.00", "5.00", time},
                              {"Узел Б", "4", "Напряжение платы, В", "3.30", "3.50", "4.00", time},
                              // The silent unit: one row of its own, no readings nobody measured.
                              {"Узел В", "", "Нет ответа", "N/A", "", "", time},
                          }));
    EXPECT_FALSE(frame->Grid()->OkShown());

    // Every reading went into its board's database.
    const std::filesystem::path rrd = station / "rrd";
    EXPECT_EQ(testing::LastUpdate(rrd / "Узел А" / "2.rrd"), (std::vector<std::string>{"48", "12.1", "2.5", "31.5", "3000"}));
    EXPECT_EQ(testing::LastUpdate(rrd / "Узел Б" / "4.rrd"), (std::vector<std::string>{"45.2", "3.3", "8"}));

    // Limits gone and the silent unit deleted: the next poll shows "OK!" alone.
    OnCore([&](NodeList& list) { list.RemoveNode(3); });
    OnCore([&](NodeList& list) { list.SetBound(1, 2, 3, 0, 0); });
    OnCore([&](NodeList& list) { list.SetBound(1, 5, 0, 0, 0); });
    OnCore([&](NodeList& list) { list.SetBound(2, 4, 1, 0, 0); });
    Poll();
    EXPECT_EQ(GridRows(), (std::vector<Row>{{"OK!", "", "", "", "", "", ""}}));
    EXPECT_TRUE(frame->Grid()->OkShown());
}

// Before, a poll's readings were let go on the core's thread: the window learnt of no stored board,
// and no graph window ending at the present moved on.
TEST_F(StationPollTest, AGraphEndingNowDrawsAgainAfterAPollThatStoredItsBoard) {
    Poll();  // the databases are made
    const int64_t present = std::time(nullptr);
    std::map<int, int> draws;  // by slot
    auto graphOf = [&](int slot, int64_t end) {
        GraphSource source;
        source.draw = source.drawInMemory = [&draws, slot](const GraphOptions&, int64_t, int64_t) {
            ++draws[slot];
            return GraphPicture{};
        };
        source.values = [](const std::vector<int>&, int64_t, int64_t) { return GraphValues{}; };
        const GraphSubject subject{1, "Узел А", BoardKey{slot}, "Блок питания", {"U_in"}, {"Входное напряжение, В"}};
        return new GraphFrame(subject, 0, {end - 3600, end}, source, [present] { return present; });
    };
    std::vector<GraphFrame*> graphs = {graphOf(2, present), graphOf(7, present), graphOf(5, present - 86400)};
    draws.clear();
    Poll();
    // Slot 2 was stored and its graph ends now; slot 7 holds no board yet; slot 5's graph ends in the past.
    EXPECT_EQ(draws, (std::map<int, int>{{2, 1}}));
    for (GraphFrame* graph : graphs) graph->Destroy();
    wxYield();
}

TEST_F(StationPollTest, PollThatFindsANewBoardShowsItAndLeavesTheOtherRowsAsTheyWere) {
    const std::vector<std::string> before = TreeLines();
    Poll();
    EXPECT_EQ(TreeLines(), before) << "a poll without new boards leaves the tree as it was";

    TreeGroupList* tree = frame->Tree();
    const auto south = [tree] { return tree->Children().at(1); };
    tree->Expand(south());  // what the operator opened stays open
    ASSERT_TRUE(sim->Signal());  // unit 1 gets a power board in slot 7
    Poll();
    const std::vector<std::string> after = TreeLines();
    ASSERT_EQ(after.size(), 9u);
    EXPECT_EQ(after[4], "    7 | PSU-48R | ");
    std::vector<std::string> expected = before;
    expected.insert(expected.begin() + 4, after[4]);
    // The unit shown again has its start time asked anew: now less its uptime, to the second either way.
    const auto started = [](const std::string& line) { return testing::ParseStartTime(line.substr(line.rfind(" | ") + 3)); };
    ASSERT_NE(started(expected[1]), -1) << expected[1];
    EXPECT_NEAR(started(after[1]), started(expected[1]), 1) << after[1];
    expected[1] = after[1];
    EXPECT_EQ(after, expected);
    EXPECT_TRUE(tree->IsExpanded(south()));
}

// Before, a poll greyed the window out under the "Подождите" box until it had ended.
TEST_F(StationPollTest, TheWindowTakesCommandsDuringAPollAndNoBoxCoversIt) {
    CloseWindow();
    // Every answer of unit 1 now comes late, so the poll takes a while.
    sim.reset();
    StartUnits("[unit " + LoopbackAddress(0) + "]\nmodel = 7\ndelay_ms = 300\nboard 2 = PSU-48\n"
               "param 2 .3.0 = 480\n[unit " + LoopbackAddress(1) + "]\nmodel = 9\n"
               "[unit " + LoopbackAddress(2) + "]\nmodel = 9\n");
    OpenWindow();

    bool checked = false, frameEnabled = false, addEnabled = false, pollEnabled = true, boxShown = false;
    std::string status;
    wxTimer during;
    during.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        checked = true;
        frameEnabled = frame->IsEnabled();
        addEnabled = ButtonLabelled("Добавить блок")->IsEnabled();
        pollEnabled = ButtonLabelled("Получить параметры")->IsEnabled();
        status = StatusText(0);
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* progress = dynamic_cast<wxProgressDialog*>(window); progress && progress->IsShown()) boxShown = true;
    });
    during.StartOnce(100);
    ASSERT_TRUE(frame->DoPoll());
    EXPECT_FALSE(frame->DoPoll()) << "a second poll is not queued while one runs";
    WaitForCore();

    EXPECT_TRUE(checked) << "no event was handled while the poll ran";
    EXPECT_TRUE(frameEnabled);
    EXPECT_TRUE(addEnabled);
    EXPECT_FALSE(pollEnabled) << "the poll button shows that a poll runs";
    EXPECT_FALSE(boxShown);
    EXPECT_EQ(status.rfind("Идет опрос", 0), 0u) << status;
    EXPECT_TRUE(ButtonLabelled("Получить параметры")->IsEnabled());
    EXPECT_EQ(StatusText(0).rfind("Последний опрос: ", 0), 0u);
}

// Before, a close that cannot be refused was put off by a timer until the poll had ended.
TEST_F(StationPollTest, ACloseThatCannotBeRefusedLetsThePollEndStoresItAndEndsTheWindow) {
    CloseWindow();
    sim.reset();
    StartUnits("[unit " + LoopbackAddress(0) + "]\nmodel = 7\ndelay_ms = 300\nboard 2 = PSU-48\n"
               "param 2 .3.0 = 480\n");
    WriteNodeList({"[GroupNode]", "Север", "1", Address(0), "Узел А"});
    OpenWindow();

    wxTimer during;
    during.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { frame->Close(true); });
    during.StartOnce(100);
    ASSERT_TRUE(frame->DoPoll());

    // The window going ends the main loop.
    EXPECT_TRUE(testing::RunMainLoopAtMost(10s)) << "the window stayed";
    EXPECT_FALSE(frame);
    EXPECT_EQ(testing::LastUpdate(station / "rrd" / "Узел А" / "2.rrd").at(0), "48") << "the poll's readings were not stored";
}

}  // namespace
}  // namespace kestal
