// The station's main job without a window: a node list built from a station folder polls units served
// by unitsim, and the databases (read back with rrdtool), board records, limit files and side files hold
// what they must.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <optional>
#include <thread>
#include <tuple>

#include "core/network/test_station.h"
#include "core/store/store_test_support.h"
#include "journal/journal_db.h"
#include "network/node_list.h"
#include "network/out_of_limits.h"
#include "platform/codepage.h"
#include "support/damaged_journal.h"
#include "support/log_capture.h"
#include "support/recording_prompter.h"
#include "support/rrd_reading.h"
#include "support/unitsim_process.h"

namespace kestal {
namespace {

using testing::CrLf;
using testing::DataSources;
using testing::FastSnmp;
using testing::LastUpdate;
using testing::LoopbackAddress;
using testing::RecordingPrompter;
using testing::TestStation;
using testing::UnitSimProcess;
using Values = std::vector<std::string>;

// Unit 1 (Север): a power board in slot 2 and a switch in slot 5; a second power board appears in the
// free slot 3 at the first signal. Unit 2 (Юг): silent until the first signal. Unit 3 (Запад): a switch
// in slot 4.
std::string Config() {
    return "[unit " + LoopbackAddress(0) + "]\ncommunity = public\nmodel = 7\n"
           "board 2 = PSU-48\nparam 2 .3.0 = 480\nparam 2 .4.0 = 121\nparam 2 .5.0 = 250\nparam 2 .6.0 = 315\n"
           "param 2 .7.0 = 3000\n"
           "board 5 = ETH-8\nparam 5 .3.0 = 400\nparam 5 .4.0 = 3300\nparam 5 .5.0 = 4\n"
           "board 3 = PSU-48R\nappear 3 = signal 1\nparam 3 .3.0 = 470\nparam 3 .4.0 = 122\nparam 3 .5.0 = 100\n"
           "param 3 .6.0 = 290\nparam 3 .7.0 = 2500\n"
           "[unit " + LoopbackAddress(1) + "]\ncommunity = public\nmodel = 7\nsilent = until signal 1\n"
           "board 1 = PSU-48\nparam 1 .3.0 = 500\nparam 1 .4.0 = 120\nparam 1 .5.0 = 50\nparam 1 .6.0 = 250\n"
           "param 1 .7.0 = 1000\n"
           "[unit " + LoopbackAddress(2) + "]\ncommunity = public\nmodel = 9\n"
           "board 4 = ETH-8\nparam 4 .3.0 = 452\nparam 4 .4.0 = 3300\nparam 4 .5.0 = 8\n";
}

TEST(NodeListPoll, StoresEveryReadingInItsOwnBoardsDatabase) {
    UnitSimProcess sim(Config());
    ASSERT_TRUE(sim.ready()) << sim.error();
    auto address = [&sim](int i) { return LoopbackAddress(i) + ":" + std::to_string(sim.port()); };
    TestStation station;
    station.Write("data.ini", Utf8ToCp1251(CrLf({"[GroupNode]", "Север", "1", address(0), "Узел А", "[GroupNode]", "Юг",
                                                 "2", address(1), "Узел Б", "[GroupNode]", "Запад", "3", address(2),
                                                 "Узел В"})));
    const std::filesystem::path unitA = station.rrd() / "Узел А";
    const std::filesystem::path unitB = station.rrd() / "Узел Б";
    const std::filesystem::path unitC = station.rrd() / "Узел В";
    RecordingPrompter prompter;
    {
        NodeList list(station.path(), prompter, FastSnmp());
        std::time_t now = std::time(nullptr);
        list.SetClock([&now] { return now; });
        EXPECT_EQ(list.Discover(), (std::vector<int>{1, 3}));
        EXPECT_EQ(list.Boards(1).size(), 2u);
        EXPECT_TRUE(list.Boards(2).empty());
        list.SetBound(3, 4, 0, 0, 30);  // the switch of unit 3 reads 45.2 degrees

        // The silent unit answers from now on, and unit 1 gets a board in its free slot 3.
        ASSERT_TRUE(sim.Signal());
        const PollReport firstPoll = list.Poll();
        EXPECT_TRUE(firstPoll.treeChanged);
        EXPECT_EQ(firstPoll.changedUnits, (std::vector<int>{1, 2}));  // a board found; a unit back
        const PollResult& first = firstPoll.readings;
        ASSERT_EQ(first.size(), 3u);
        // Unit 1's board in slot 3, found after the readings, is read from the next poll on.
        ASSERT_EQ(first.at(1).size(), 2u);
        EXPECT_EQ(first.at(1).at(2).size(), 5u);
        EXPECT_EQ(first.at(1).at(5), (BoardReadings{40.0, 3.3, 4}));
        // The unit that came back is searched before it is read: its board is read at once.
        EXPECT_EQ(first.at(2), (UnitReadings{{1, {50.0, 12.0, 0.5, 25.0, 1000}}}));
        // What the window learns of the boards stored, once the readings are let go.
        EXPECT_EQ(firstPoll.storedBoards, (PolledSlots{{1, {2, 5}}, {2, {1}}, {3, {4}}}));
        EXPECT_TRUE(std::filesystem::exists(unitA / "3.rrd"));
        EXPECT_TRUE(std::filesystem::exists(unitB / "1.rrd"));
        EXPECT_EQ(LastUpdate(unitA / "3.rrd"), Values(5, "U"));
        EXPECT_EQ(LastUpdate(unitA / "5.rrd"), (Values{"40", "3.3", "4"}));

        now += 600;  // rrdtool refuses two updates of one file within one second
        const PollReport secondPoll = list.Poll();
        EXPECT_FALSE(secondPoll.treeChanged);
        EXPECT_TRUE(secondPoll.changedUnits.empty());
        const PollResult& second = secondPoll.readings;
        ASSERT_EQ(second.size(), 3u);
        ASSERT_EQ(second.at(1).size(), 3u);
        EXPECT_EQ(second.at(1).at(3), (BoardReadings{47.0, 12.2, 1.0, 29.0, 2500}));
        EXPECT_EQ(second.at(2), (UnitReadings{{1, {50.0, 12.0, 0.5, 25.0, 1000}}}));

        const std::vector<LogRecord> rows = GridTexts(secondPoll.outOfLimits);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].unit, "Узел В");
        EXPECT_EQ(rows[0].place, "4");
        EXPECT_EQ(rows[0].parameter, "Температура, °C");
        EXPECT_EQ(rows[0].value, "45.20");
        EXPECT_EQ(rows[0].lower, "0.00");
        EXPECT_EQ(rows[0].upper, "30.00");
        EXPECT_EQ(rows[0].time, FormatPollTime(secondPoll.time));
    }
    // A board in a free slot is no moved board.
    EXPECT_TRUE(prompter.records.empty());

    // Every board's database got its own board's readings, also the board behind the new one.
    EXPECT_EQ(DataSources(unitA / "3.rrd"), (Values{"U_in", "U_out", "I_load", "Temp", "Fan"}));
    EXPECT_EQ(LastUpdate(unitA / "2.rrd"), (Values{"48", "12.1", "2.5", "31.5", "3000"}));
    EXPECT_EQ(LastUpdate(unitA / "3.rrd"), (Values{"47", "12.2", "1", "29", "2500"}));
    EXPECT_EQ(LastUpdate(unitA / "5.rrd"), (Values{"40", "3.3", "4"}));
    EXPECT_EQ(LastUpdate(unitB / "1.rrd"), (Values{"50", "12", "0.5", "25", "1000"}));
    EXPECT_EQ(LastUpdate(unitC / "4.rrd"), (Values{"45.2", "3.3", "8"}));

    // Board records and limit files.
    EXPECT_EQ(testing::ReadFileBytes(unitA / "boards.txt"), "2\n1\n3\n1\n5\n5\n");
    EXPECT_EQ(testing::ReadFileBytes(unitB / "boards.txt"), "1\n1\n");
    EXPECT_EQ(testing::ReadFileBytes(unitC / "4.txt"), "5\n0\n30\n0\n0\n0\n0\n");
    EXPECT_EQ(testing::ReadFileBytes(unitA / "3.txt"), "1\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n");

    // Side files: the new board and the unit that came back are polled, and comments are kept per board.
    EXPECT_EQ(station.Read("checked.ini"), CrLf({"[Node]", "1", "0", "1", "2", "[Node]", "2", "0", "[Node]", "3", "0"}));
    EXPECT_EQ(station.Read("comments.ini"),
              Utf8ToCp1251(CrLf({"[NodeList]", "[GroupNode]", "Север", "[NodeParam]", "1", "[Comment]", "", "[/Comment]",
                                 "[Comment]", "", "[/Comment]", "[Comment]", "", "[/Comment]", "[/NodeParam]", "[/GroupNode]",
                                 "[GroupNode]", "Юг", "[NodeParam]", "2", "[Comment]", "", "[/Comment]", "[/NodeParam]",
                                 "[/GroupNode]", "[GroupNode]", "Запад", "[NodeParam]", "3", "[Comment]", "",
                                 "[/Comment]", "[/NodeParam]", "[/GroupNode]", "[/NodeList]"})));
}

TEST(NodeListPoll, BoardInAFreeSlotKeepsPolledBoardsAndCommentsWithTheirBoards) {
    UnitSimProcess sim("[unit " + LoopbackAddress(0) +
                           "]\ncommunity = public\nboard 2 = PSU-48\nboard 7 = ETH-8\nboard 4 = ETH-8\nappear 4 = signal 1\n");
    ASSERT_TRUE(sim.ready()) << sim.error();
    TestStation station;
    station.Write("data.ini", CrLf({"[GroupNode]", "G", "1", LoopbackAddress(0) + ":" + std::to_string(sim.port()), "u"}));
    // The operator polls only the switch in slot 7 (position 1) and has commented it.
    station.Write("checked.ini", CrLf({"[Node]", "1", "1"}));
    station.Write("comments.ini", CrLf({"[NodeList]", "[GroupNode]", "G", "[NodeParam]", "1", "[Comment]", "", "[/Comment]",
                                        "[Comment]", "switch", "[/Comment]", "[/NodeParam]", "[/GroupNode]", "[/NodeList]"}));
    RecordingPrompter prompter;
    NodeList list(station.path(), prompter, FastSnmp());
    list.Discover();
    ASSERT_TRUE(sim.Signal());
    EXPECT_TRUE(list.SyncBoards());
    // The switch in slot 7 stays polled and keeps its comment; the new board in slot 4 is polled.
    EXPECT_EQ(list.PolledSlots(1), (std::set<int>{4, 7}));
    EXPECT_EQ(list.GetComment(1, 7), "switch");
    EXPECT_EQ(list.GetComment(1, 4), "");
    // The unit's database record follows the new board list: its board record lists slots 2, 4, 7.
    const std::string power = std::to_string(list.GetBoardTypeBySlot(1, 2).index);
    const std::string ethernet = std::to_string(list.GetBoardTypeBySlot(1, 4).index);
    EXPECT_EQ(testing::ReadFileBytes(station.rrd() / "u" / "boards.txt"),
              "2\n" + power + "\n4\n" + ethernet + "\n7\n" + ethernet + "\n");
    EXPECT_EQ(list.GetBounds(1, 7).size(), list.GetBoardTypeBySlot(1, 7).params.size());
    EXPECT_TRUE(std::filesystem::exists(station.rrd() / "u" / "4.rrd"));
}

// Before, a unit that never answered left no line in the log, nothing said when it came back, and a
// unit that fell silent showed its failure values as its last readings.
TEST(NodeListPoll, AUnitsSilenceIsLoggedWhenItBeginsAndWhenItEndsAndGivesNoReadings) {
    // Клин is silent until the signal; Тверь answers until the signal and is silent from then on.
    UnitSimProcess sim("[unit " + LoopbackAddress(0) + "]\ncommunity = public\nsilent = until signal 1\nboard 2 = PSU-48\n"
                       "[unit " + LoopbackAddress(1) + "]\ncommunity = public\nsilent = signal 1\nboard 2 = PSU-48\n"
                       "param 2 .3.0 = 480\n");
    ASSERT_TRUE(sim.ready()) << sim.error();
    const std::string klin = LoopbackAddress(0) + ":" + std::to_string(sim.port());
    const std::string tver = LoopbackAddress(1) + ":" + std::to_string(sim.port());
    TestStation station;
    station.Write("data.ini", Utf8ToCp1251(CrLf({"[GroupNode]", "G", "1", klin, "Клин", "2", tver, "Тверь"})));
    RecordingPrompter prompter;
    NodeList list(station.path(), prompter, FastSnmp());
    std::time_t now = std::time(nullptr);
    list.SetClock([&now] { return now += 600; });
    testing::LogCapture log;
    auto silenceLines = [&] {
        std::vector<std::string> lines;
        for (const std::string& line : log.Messages(boost::log::trivial::warning))
            if (line.find(") does not answer") != std::string::npos || line.find(") answers again") != std::string::npos)
                lines.push_back(line);
        return lines;
    };
    list.Poll();
    list.Poll();
    EXPECT_EQ(silenceLines(), (std::vector<std::string>{"Клин (" + klin + ") does not answer"}));
    ASSERT_EQ(list.LastReadings(2, 2).size(), 5u);
    EXPECT_EQ(list.LastReadings(2, 2)[0], 48.0);

    ASSERT_TRUE(sim.Signal());
    list.Poll();
    list.Poll();
    EXPECT_EQ(silenceLines(), (std::vector<std::string>{"Клин (" + klin + ") does not answer",
                                                         "Тверь (" + tver + ") does not answer",
                                                         "Клин (" + klin + ") answers again"}));
    ASSERT_EQ(list.LastReadings(2, 2).size(), 5u);
    EXPECT_EQ(list.LastReadings(2, 2)[0], 48.0);
}

TEST(NodeListPoll, BoardInASlotThatHeldOneIsReportedOnce) {
    UnitSimProcess sim("[unit " + LoopbackAddress(0) +
                           "]\ncommunity = public\nboard 2 = PSU-48\nboard 5 = ETH-8\nappear 5 = signal 1\n");
    ASSERT_TRUE(sim.ready()) << sim.error();
    TestStation station;
    station.Write("data.ini", CrLf({"[GroupNode]", "G", "1", LoopbackAddress(0) + ":" + std::to_string(sim.port()), "u"}));
    // Slot 5 held a switch before, whose database is still there.
    testing::WriteFileBytes(station.rrd() / "u" / "boards.txt", "2\n1\n5\n5\n");
    testing::WriteFileBytes(station.rrd() / "u" / "5.rrd", "");
    RecordingPrompter prompter;
    NodeList list(station.path(), prompter, FastSnmp());
    list.Discover();
    ASSERT_TRUE(sim.Signal());
    list.SyncBoards();
    list.SyncBoards();
    ASSERT_EQ(prompter.records.size(), 1u);
    EXPECT_EQ(prompter.records[0].text, "Плата на месте 5 была переставлена!");
}

// Waits for the beginning of the next second, so that what follows runs within one second.
void StartOfNextSecond() {
    const std::time_t now = std::time(nullptr);
    while (std::time(nullptr) == now) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// A database takes one update per second. Before, a second poll within the second of the first (by
// the same program, or by the next one to open the station) had every update refused.
TEST(NodeListPoll, APollInTheSecondOfTheLastOneWaitsItOutInsteadOfLosingItsReadings) {
    UnitSimProcess sim("[unit " + LoopbackAddress(0) + "]\ncommunity = public\nboard 2 = PSU-48\n");
    ASSERT_TRUE(sim.ready()) << sim.error();
    const std::string address = LoopbackAddress(0) + ":" + std::to_string(sim.port());
    for (const bool sameProgram : {true, false}) {
        SCOPED_TRACE(sameProgram ? "the same node list" : "the next node list");
        TestStation station;
        station.Write("data.ini", Utf8ToCp1251(CrLf({"[GroupNode]", "G", "1", address, "Клин"})));
        RecordingPrompter prompter;
        std::optional<NodeList> list(std::in_place, station.path(), prompter, FastSnmp());
        list->Poll();  // discovers the unit and creates its database
        StartOfNextSecond();
        const PollReport first = list->Poll();
        if (!sameProgram) list.emplace(station.path(), prompter, FastSnmp());
        const PollReport second = list->Poll();
        EXPECT_EQ(first.writeFailures.count, 0);
        EXPECT_EQ(second.writeFailures.count, 0) << second.writeFailures.first;
        EXPECT_GT(second.time, first.time);
        list.reset();
        EXPECT_EQ(testing::RunRrdtool({"last", (station.rrd() / "Клин" / "2.rrd").string()}),
                  std::to_string(second.time) + "\n");
    }
}

// An id that the node list names twice is one unit, that of its first entry: it is asked once, at the
// first entry's address. Before, every entry was handed to the pollers and the last address won, so
// that the unit shown at an answering address was reported silent.
TEST(NodeListPoll, AnIdListedTwiceIsAskedOnceAtTheAddressOfItsFirstEntry) {
    UnitSimProcess sim("[unit " + LoopbackAddress(0) + "]\ncommunity = public\nboard 2 = PSU-48\n"
                       "param 2 .3.0 = 480\n");
    ASSERT_TRUE(sim.ready()) << sim.error();
    const std::string answering = LoopbackAddress(0) + ":" + std::to_string(sim.port());
    const std::string silent = LoopbackAddress(1) + ":" + std::to_string(sim.port());
    TestStation station;
    station.Write("data.ini", Utf8ToCp1251(CrLf({"[GroupNode]", "A", "1", answering, "Клин", "[GroupNode]", "B",
                                                 "1", silent, "Клин-2", "1", silent, "Клин-3"})));
    RecordingPrompter prompter;
    NodeList list(station.path(), prompter, FastSnmp());
    const PollReport report = list.Poll();
    EXPECT_EQ(report.silentUnits, std::vector<int>{});
    ASSERT_EQ(list.LastReadings(1, 2).size(), 5u);
    EXPECT_EQ(list.LastReadings(1, 2)[0], 48.0);
}

std::vector<JournalEvent> JournalEvents(const std::filesystem::path& file) {
    JournalDb journal(file, JournalDb::Access::ReadOnly);
    return journal.Fetch(journal.QueryIds({}, EventColumn::Begin, true));
}

// The alarm journal of a poll: Клин's first reading is 48 against limits of 0..40 for three polls and
// back inside for the fourth; Тверь falls silent after the first poll, and its failure values, which
// lie outside its limits too, give no reading event.
TEST(NodeListPoll, TheJournalHoldsOneEventPerAlarmAndOnePerSilence) {
    UnitSimProcess sim("[unit " + LoopbackAddress(0) + "]\ncommunity = public\nboard 2 = PSU-48\nparam 2 .3.0 = 480\n"
                       "[unit " + LoopbackAddress(1) + "]\ncommunity = public\nsilent = signal 1\nboard 2 = PSU-48\n"
                       "param 2 .3.0 = 480\n");
    ASSERT_TRUE(sim.ready()) << sim.error();
    TestStation station;
    station.Write("data.ini", Utf8ToCp1251(CrLf({"[GroupNode]", "G", "1", LoopbackAddress(0) + ":" + std::to_string(sim.port()),
                                                 "Клин", "2", LoopbackAddress(1) + ":" + std::to_string(sim.port()),
                                                 "Тверь"})));
    RecordingPrompter prompter;
    std::vector<std::time_t> times;
    {
        NodeList list(station.path(), prompter, FastSnmp());
        std::time_t now = std::time(nullptr);
        list.SetClock([&now] { return now += 600; });
        list.Poll();  // discovers both
        for (int id : {1, 2}) list.SetBound(id, 2, 0, 0, 40);
        times.push_back(list.Poll().time);
        ASSERT_TRUE(sim.Signal());
        times.push_back(list.Poll().time);
        times.push_back(list.Poll().time);
        list.SetBound(1, 2, 0, 0, 100);
        times.push_back(list.Poll().time);
    }
    const std::vector<JournalEvent> events = JournalEvents(station.file("journal.sqlite"));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(std::tie(events[0].kind, events[0].unitName, events[0].begin, events[0].end, events[0].worst),
              std::make_tuple(EventKind::OutOfLimits, std::string("Клин"), int64_t{times[0]},
                              std::optional<int64_t>(times[3]), std::optional<double>(48.0)));
    EXPECT_EQ(std::tie(events[1].kind, events[1].unitName, events[1].begin, events[1].end),
              std::make_tuple(EventKind::OutOfLimits, std::string("Тверь"), int64_t{times[0]},
                              std::optional<int64_t>()));  // silent since: neither worse nor back
    EXPECT_EQ(std::tie(events[2].kind, events[2].unitName, events[2].begin, events[2].end),
              std::make_tuple(EventKind::Silent, std::string("Тверь"), int64_t{times[1]}, std::optional<int64_t>()));
}

// A damaged journal is set aside, the operator told, and the poll stores its readings all the same.
TEST(NodeListPoll, ADamagedJournalIsSetAsideAndThePollStillStoresItsReadings) {
    UnitSimProcess sim("[unit " + LoopbackAddress(0) + "]\ncommunity = public\nboard 2 = PSU-48\nparam 2 .3.0 = 480\n");
    ASSERT_TRUE(sim.ready()) << sim.error();
    TestStation station;
    station.Write("data.ini", Utf8ToCp1251(CrLf({"[GroupNode]", "G", "1", LoopbackAddress(0) + ":" + std::to_string(sim.port()),
                                                 "Клин"})));
    const std::string damaged = "SQLite format 3" + std::string(4000, '\x7f');
    station.Write("journal.sqlite", damaged);
    RecordingPrompter prompter;
    PollReport report;
    {
        NodeList list(station.path(), prompter, FastSnmp());
        report = list.Poll();
    }
    ASSERT_EQ(prompter.records.size(), 1u);
    EXPECT_EQ(prompter.records[0].text, JournalSetAsideText(station.file("journal.sqlite.damaged")));
    EXPECT_EQ(testing::ReadFileBytes(station.file("journal.sqlite.damaged")), damaged);
    EXPECT_TRUE(report.journal.written);
    EXPECT_EQ(testing::RunRrdtool({"last", (station.rrd() / "Клин" / "2.rrd").string()}),
              std::to_string(report.time) + "\n");
    EXPECT_TRUE(JournalEvents(station.file("journal.sqlite")).empty());
}

// Damage that comes while the station runs is found by the poll's statement that meets it: the journal
// is set aside there, the operator told, and that poll's events go into the new journal. Before, every
// later poll's events were lost without a word.
TEST(NodeListPoll, AJournalDamagedWhileTheStationRunsIsSetAsideByThePollThatMeetsIt) {
    UnitSimProcess sim("[unit " + LoopbackAddress(0) + "]\ncommunity = public\nsilent = yes\n");
    ASSERT_TRUE(sim.ready()) << sim.error();
    TestStation station;
    station.Write("data.ini", Utf8ToCp1251(CrLf({"[GroupNode]", "G", "1", LoopbackAddress(0) + ":" + std::to_string(sim.port()),
                                                 "Клин"})));
    const std::filesystem::path journal = station.file("journal.sqlite");
    testing::WriteJournal(journal, 2000, std::time(nullptr) - 3600);
    RecordingPrompter prompter;
    PollReport report;
    {
        NodeList list(station.path(), prompter, FastSnmp());
        ASSERT_TRUE(prompter.records.empty());
        JournalDb beside(journal, JournalDb::Access::Alongside);
        ASSERT_TRUE(testing::CorruptInteriorPage(journal));
        beside.AddPoll(std::time(nullptr) - 60);  // a write beside it: the station reads the file again
        report = list.Poll();
    }
    ASSERT_EQ(prompter.records.size(), 1u);
    EXPECT_EQ(prompter.records[0].text, JournalSetAsideText(station.file("journal.sqlite.damaged")));
    EXPECT_TRUE(report.journal.written);
    const std::vector<JournalEvent> events = JournalEvents(journal);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::tie(events[0].kind, events[0].begin), std::make_tuple(EventKind::Silent, int64_t{report.time}));
}

}  // namespace
}  // namespace kestal
