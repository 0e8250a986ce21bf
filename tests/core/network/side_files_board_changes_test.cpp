// The polled boards (checked.ini) and comments (comments.ini) of a unit whose boards changed: the files
// count the unit's current boards by position, the board record (boards.txt) lists current and former
// boards, and a station opens, polls and closes twice with the unit served by unitsim.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/network/test_station.h"
#include "network/node_list.h"
#include "platform/codepage.h"
#include "support/recording_prompter.h"
#include "support/unitsim_process.h"

namespace kestal {
namespace {

using testing::CrLf;
using testing::FastSnmp;
using testing::LoopbackAddress;
using testing::RecordingPrompter;
using testing::TestStation;
using testing::UnitSimProcess;

// Board types of the shipped catalogue: PSU-48 is type 1, E1-4 type 2, SHDSL-2 type 4, ETH-8 type 5.
struct BoardChange {
    const char* name;
    std::string boardsTxt;            // the unit's board record before
    std::vector<int> formerDatabases;  // slots whose databases an earlier board left
    std::vector<std::string> checked;  // the unit's block in checked.ini before: its polled positions
    std::vector<std::string> comments;  // the unit's comments in comments.ini before, by position
    std::string reported;              // what the unit reports (unitsim lines)
    std::set<int> polled;              // the slots polled after the polls, and by them when the unit answers
    std::map<int, std::string> commentsAfter;  // the current boards' comments after them
    std::vector<std::string> checkedAfter;     // the unit's block in checked.ini after them
};

const BoardChange kChanges[] = {
    {"AMiddleBoardPulled", "1\n1\n2\n5\n3\n2\n", {2}, {"2"}, {"питание", "коммутатор", "поток"},
     "board 1 = PSU-48\nboard 3 = E1-4\n", {3}, {{1, "питание"}, {3, "поток"}}, {"1"}},
    {"TheLastBoardPulled", "1\n1\n2\n5\n3\n2\n", {3}, {"1"}, {"питание", "коммутатор", "поток"},
     "board 1 = PSU-48\nboard 2 = ETH-8\n", {2}, {{1, "питание"}, {2, "коммутатор"}}, {"1"}},
    {"ABoardAddedInANewSlot", "1\n1\n3\n2\n", {}, {"1"}, {"питание", "поток"},
     "board 1 = PSU-48\nboard 2 = ETH-8\nboard 3 = E1-4\n", {2, 3}, {{1, "питание"}, {2, ""}, {3, "поток"}},
     {"1", "2"}},
    // The slot keeps what the operator chose for it; the board that left it is a former board.
    {"ABoardReplacedByAnotherTypeInItsSlot", "1\n1\n2\n5\n3\n2\n", {2}, {"0", "2"}, {"питание", "коммутатор", "поток"},
     "board 1 = PSU-48\nboard 2 = SHDSL-2\nboard 3 = E1-4\n", {1, 3},
     {{1, "питание"}, {2, "коммутатор"}, {3, "поток"}}, {"0", "2"}},
    // Written by an earlier version after board 2 was pulled: the record lists the current boards 1 and
    // 3, then the former board 2, with the line ends of the system it ran on.
    {"AStationOfAnEarlierVersionAtItsFirstStart", "1\r\n1\r\n3\r\n2\r\n2\r\n5\r\n", {2}, {"1"}, {"питание", "поток"},
     "board 1 = PSU-48\nboard 3 = E1-4\n", {3}, {{1, "питание"}, {3, "поток"}}, {"1"}},
    // A unit that does not answer keeps the boards its record names, and the operator's choices.
    {"AUnitThatDoesNotAnswer", "1\n1\n3\n2\n2\n5\n", {2}, {"1"}, {"питание", "поток"},
     "silent = yes\nboard 1 = PSU-48\nboard 3 = E1-4\n", {3}, {{1, "питание"}, {3, "поток"}}, {"1"}},
};

std::string CommentsFile(const std::vector<std::string>& comments) {
    std::vector<std::string> lines{"[NodeList]", "[GroupNode]", "Группа", "[NodeParam]", "1"};
    for (const std::string& comment : comments) lines.insert(lines.end(), {"[Comment]", comment, "[/Comment]"});
    lines.insert(lines.end(), {"[/NodeParam]", "[/GroupNode]", "[/NodeList]"});
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return Utf8ToCp1251(text);
}

std::string CheckedFile(const std::vector<std::string>& positions) {
    std::string text = "[Node]\r\n1\r\n";
    for (const std::string& position : positions) text += position + "\r\n";
    return text;
}

void PrintTo(const BoardChange& change, std::ostream* out) { *out << change.name; }

class SideFilesOverBoardChanges : public ::testing::TestWithParam<BoardChange> {};

// Before, the files were read against every slot of the board record, former boards included, and
// written against the boards found: two polls after a board was pulled, a board behind it was no
// longer polled and its comment had moved to another board.
TEST_P(SideFilesOverBoardChanges, PolledBoardsAndCommentsStayAsTheOperatorLeftThem) {
    const BoardChange& change = GetParam();
    UnitSimProcess sim("[unit " + LoopbackAddress(0) + "]\ncommunity = public\nmodel = 7\n" + change.reported);
    ASSERT_TRUE(sim.ready()) << sim.error();
    TestStation station;
    station.Write("data.ini", Utf8ToCp1251(CrLf({"[GroupNode]", "Группа", "1",
                                                 LoopbackAddress(0) + ":" + std::to_string(sim.port()), "Узел"})));
    const std::filesystem::path unit = station.rrd() / "Узел";
    testing::WriteFileBytes(unit / "boards.txt", change.boardsTxt);
    for (int slot : change.formerDatabases) testing::WriteFileBytes(unit / (std::to_string(slot) + ".rrd"), "");
    station.Write("checked.ini", CheckedFile(change.checked));
    station.Write("comments.ini", CommentsFile(change.comments));

    RecordingPrompter prompter;
    for (int cycle = 1; cycle <= 2; ++cycle) {
        NodeList list(station.path(), prompter, FastSnmp());
        const PollReport report = list.Poll();
        // A unit that never answered has no readings to store.
        const bool answers = change.reported.find("silent") == std::string::npos;
        EXPECT_EQ(report.storedBoards, (answers ? PolledSlots{{1, change.polled}} : PolledSlots{})) << "poll " << cycle;
    }
    EXPECT_EQ(station.Read("checked.ini"), CheckedFile(change.checkedAfter));
    std::vector<std::string> commentsAfter;
    for (const auto& [slot, comment] : change.commentsAfter) commentsAfter.push_back(comment);
    EXPECT_EQ(station.Read("comments.ini"), CommentsFile(commentsAfter));

    // What the station opens with next.
    NodeList list(station.path(), prompter, FastSnmp());
    EXPECT_EQ(list.PolledSlots(1), change.polled);
    for (const auto& [slot, comment] : change.commentsAfter) EXPECT_EQ(list.GetComment(1, slot), comment) << slot;
    EXPECT_TRUE(prompter.records.empty()) << prompter.records.front().text;
}

INSTANTIATE_TEST_SUITE_P(Files, SideFilesOverBoardChanges, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<BoardChange>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestal
