// kestal-cli as a process on a station folder of units served by unitsim.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <chrono>
#include <csignal>
#include <ctime>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "core/network/test_station.h"
#include "platform/codepage.h"
#include "journal/journal_db.h"
#include "network/out_of_limits.h"
#include "support/closing_unix_socket.h"
#include "support/damaged_journal.h"
#include "support/rrd_reading.h"
#include "support/run_process.h"
#include "support/temp_folder.h"
#include "support/unitsim_process.h"

namespace kestal {
namespace {

using testing::CrLf;
using testing::LastUpdate;
using testing::LoopbackAddress;
using testing::ProcessResult;
using testing::RunProcess;
using testing::TestStation;
using testing::UnitSimProcess;

const std::string kCli = std::string(KESTAL_BIN_DIR) + "/kestal-cli";

ProcessResult Cli(const TestStation& station, std::vector<std::string> args) {
    args.insert(args.begin(), {kCli, "--station", station.path().string()});
    return RunProcess(args);
}

// Units answer the station's default community. Unit 0 has a power board and a switch and has been up
// for an hour; unit 1 has no sysUpTime; unit 2 has no boards and has just started. `eachUnit`: more
// lines for every unit.
std::string UnitsConfig(const std::string& eachUnit = "") {
    return "[unit " + LoopbackAddress(0) + "]\ncommunity = tovask\nuptime = 360000 frozen\n" + eachUnit +
           "board 2 = PSU-48\nparam 2 .3.0 = 480\nparam 2 .4.0 = 121\nparam 2 .5.0 = 250\nparam 2 .6.0 = 315\n"
           "param 2 .7.0 = 3000\nboard 5 = ETH-8\nparam 5 .3.0 = 400\nparam 5 .4.0 = 3300\nparam 5 .5.0 = 4\n"
           "[unit " + LoopbackAddress(1) + "]\ncommunity = tovask\nuptime = absent\n" + eachUnit + "board 1 = ETH-8\n"
           "param 1 .3.0 = 310\nparam 1 .4.0 = 3300\nparam 1 .5.0 = 2\n"
           "[unit " + LoopbackAddress(2) + "]\ncommunity = tovask\nuptime = 0 frozen\n" + eachUnit;
}

class KestalCli : public ::testing::Test {
protected:
    explicit KestalCli(const std::string& config = UnitsConfig()) : sim_(config) {}
    void SetUp() override {
        ASSERT_TRUE(sim_.ready()) << sim_.error();
        station_.Write("data.ini", Utf8ToCp1251(CrLf({"[GroupNode]", "Север", "1", Address(0), "Узел А", "2", Address(1),
                                                      "Узел Б", "[GroupNode]", "Юг", "[GroupNode]", "Запад", "3",
                                                      Address(2), "Узел В"})));
    }
    std::string Address(int i) const { return LoopbackAddress(i) + ":" + std::to_string(sim_.port()); }

    UnitSimProcess sim_;
    TestStation station_;
};

// Every file of the station folder but the diagnostic log, with its bytes.
std::map<std::string, std::string> StationFiles(const TestStation& station) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(station.path())) {
        const std::string name = entry.path().lexically_relative(station.path()).string();
        if (name.find("log_") != std::string::npos) continue;
        files[name] = entry.is_regular_file() ? testing::ReadFileBytes(entry.path()) : "<folder>";
    }
    return files;
}

TEST_F(KestalCli, UnitsPrintsTheTree) {
    // A comments file of another list: a command that only shows the network must not touch it.
    station_.Write("comments.ini", CrLf({"[NodeList]", "[GroupNode]", "Gone", "[NodeParam]", "9", "[Comment]", "keep",
                                         "[/Comment]", "[/NodeParam]", "[/GroupNode]", "[/NodeList]"}));
    station_.Write("log_0.log", "[earlier]: a record of the last poll\n");
    const std::map<std::string, std::string> before = StationFiles(station_);
    ProcessResult run = Cli(station_, {"units"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The operator is told that those comments do not fit this list.
    EXPECT_NE(run.err.find("comments.ini"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("«Gone»"), std::string::npos) << run.err;
    const std::regex expected("Север\n"
                              "  Узел А\t" + Address(0) + "\t\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\n"
                              "    2\tPSU-48\n"
                              "    5\tETH-8\n"
                              "  Узел Б\t" + Address(1) + "\tN/A\n"
                              "    1\tETH-8\n"
                              "Юг\n"
                              "Запад\n"
                              "  Узел В\t" + Address(2) + "\tN/A\n");
    EXPECT_TRUE(std::regex_match(run.out, expected)) << run.out;
    // It writes nothing at all; before, it created the databases and rewrote the side files.
    EXPECT_EQ(StationFiles(station_), before);
    // Not even the station's diagnostic log: before, it replaced the last poll's records with its own.
    EXPECT_EQ(testing::ReadFileBytes(station_.file("log_0.log")), "[earlier]: a record of the last poll\n");
}

// The machine's SNMP configuration plays no part: before, a defaultPort line of the user's snmp.conf
// sent the unit's requests to another port, and the library printed "Created directory: ..." on stderr.
TEST_F(KestalCli, TheMachinesSnmpConfigurationPlaysNoPart) {
    testing::TempFolder home;
    const std::string hostile = "defaultPort " + std::to_string(sim_.port()) + "\n";
    testing::WriteFileBytes(home / ".snmp" / "snmp.conf", hostile);
    testing::WriteFileBytes(home / "conf" / "snmp.conf", hostile);
    TestStation station;
    // Without a port the unit is asked on 161, where nothing answers; the simulator is on the hostile port.
    station.Write("data.ini", CrLf({"[GroupNode]", "G", "1", LoopbackAddress(0), "u"}));
    const ProcessResult run =
        RunProcess({kCli, "--station", station.path().string(), "units"}, std::chrono::seconds(60),
                   {"HOME=" + home.path().string(), "SNMPCONFPATH=" + (home / "conf").string(),
                    "SNMP_PERSISTENT_DIR=" + (home / "missing").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "G\n  u\t" + LoopbackAddress(0) + "\tN/A\n");
}

TEST_F(KestalCli, PollStoresTheReadingsAndListsThoseOutsideTheirLimits) {
    ProcessResult first = Cli(station_, {"poll"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "OK!\n");
    EXPECT_EQ(LastUpdate(station_.rrd() / "Узел А" / "2.rrd"), (std::vector<std::string>{"48", "12.1", "2.5", "31.5", "3000"}));
    EXPECT_EQ(LastUpdate(station_.rrd() / "Узел Б" / "1.rrd"), (std::vector<std::string>{"31", "3.3", "2"}));
    EXPECT_EQ(station_.Read("checked.ini"), CrLf({"[Node]", "1", "0", "1", "[Node]", "2", "0", "[Node]", "3"}));
    EXPECT_TRUE(std::filesystem::exists(station_.file("comments.ini")));

    // Limits: the switch of unit 2 at most 30 degrees, the power board of unit 1 at least 50 V in.
    testing::WriteFileBytes(station_.rrd() / "Узел Б" / "1.txt", "5\n0\n30\n");
    testing::WriteFileBytes(station_.rrd() / "Узел А" / "2.txt", "1\n50\n60\n0\n0\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // one update per second and file
    ProcessResult second = Cli(station_, {"poll"});
    ASSERT_EQ(second.status, 3) << second.err;
    const std::regex rows("Блок\tМесто\tПараметр\tЗначение\tНижняя граница\tВерхняя граница\tВремя\n"
                          "Узел А\t2\tВходное напряжение, В\t48.00\t50.00\t60.00\t\\d\\d\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d\n"
                          "Узел Б\t1\tТемпература, °C\t31.00\t0.00\t30.00\t\\d\\d\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d\n");
    EXPECT_TRUE(std::regex_match(second.out, rows)) << second.out;
}

// Damaged files, folders in the place of files and units that do not answer: before, comments were
// erased without a copy, a folder ended the program, a write that failed was reported as OK! and a
// silent unit filled the grid with readings nobody measured.
TEST_F(KestalCli, PollUnderDamageLosesNothingAndReportsEveryFailure) {
    const std::string comments = CrLf({"[NodeList]", "[GroupNode]", "Север", "[NodeParam]", "1", "[Comment]", "питание",
                                       "[/Comment]", "[/NodeParam]", "[/GroupNode]", "[/NodeList]"});
    struct Case {
        const char* name;
        std::function<void(TestStation&)> prepare;
        int status;
        std::vector<std::string> inErr;   // texts the error output holds
        std::string inOut;                // a text the output holds ("" for nothing to check)
        std::function<void(const TestStation&)> check;
    };
    const std::vector<Case> cases{
        {"NodeListGone",
         [&](TestStation& s) {
             std::filesystem::remove(s.file("data.ini"));
             s.Write("comments.ini", Utf8ToCp1251(comments));
         },
         // Before, "OK!" stood for a poll of nothing.
         0, {"comments.ini", "«Север»"}, "Нет блоков для опроса.\n",
         [&](const TestStation& s) {
             EXPECT_EQ(s.Read("comments.ini.damaged"), Utf8ToCp1251(comments));
         }},
        {"FolderForTheNodeList", [](TestStation& s) { std::filesystem::remove(s.file("data.ini"));
                                                      std::filesystem::create_directories(s.file("data.ini")); },
         0, {"data.ini", "это не файл"}, "Нет блоков для опроса.\n", nullptr},
        {"CommentsInUtf8", [&](TestStation& s) { s.Write("comments.ini", comments); }, 0, {"comments.ini"}, "",
         [&](const TestStation& s) { EXPECT_EQ(s.Read("comments.ini.damaged"), comments); }},
        {"FolderForABoardRecord",
         [](TestStation& s) { std::filesystem::create_directories(s.rrd() / "Узел А" / "boards.txt"); }, 1,
         {"Не удалось записать", "boards.txt"}, "", nullptr},
        {"FolderForADatabase", [](TestStation& s) { std::filesystem::create_directories(s.rrd() / "Узел Б" / "1.rrd"); },
         1, {"Не удалось записать", "1.rrd"}, "", nullptr},
        {"NulInTheDatabaseFolderSetting", [](TestStation& s) { s.Write("config.ini", std::string("/tmp\0/x", 7)); }, 0,
         {"config.ini", "нулевой байт"}, "OK!\n", [](const TestStation& s) { EXPECT_TRUE(std::filesystem::exists(s.rrd())); }},
        {"SilentUnit",
         [this](TestStation& s) {
             s.Write("data.ini", Utf8ToCp1251(CrLf({"[GroupNode]", "Север", "1", Address(0), "Узел А", "4",
                                                    LoopbackAddress(3) + ":" + std::to_string(sim_.port()), "Узел Г"})));
         },
         3, {}, "Узел Г\t\tНет ответа\tN/A\t\t\t", nullptr},
        // Files the list writes as it goes: before, their failures reached only the log, and the poll
        // said OK!.
        {"FolderForTheComments", [](TestStation& s) { std::filesystem::create_directories(s.file("comments.ini")); }, 1,
         {"Не удалось записать", "comments.ini"}, "", nullptr},
        {"FolderForThePolledBoards", [](TestStation& s) { std::filesystem::create_directories(s.file("checked.ini")); },
         1, {"Не удалось записать", "checked.ini"}, "", nullptr},
        {"FolderForALimitFile",
         [](TestStation& s) { std::filesystem::create_directories(s.rrd() / "Узел А" / "2.txt"); }, 1,
         {"Не удалось записать", "2.txt"}, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestStation station;
        station.Write("data.ini", station_.Read("data.ini"));
        c.prepare(station);
        const ProcessResult run = Cli(station, {"poll"});
        EXPECT_EQ(run.status, c.status) << run.err;
        for (const std::string& text : c.inErr) EXPECT_NE(run.err.find(text), std::string::npos) << run.err;
        if (!c.inOut.empty()) {
            EXPECT_NE(run.out.find(c.inOut), std::string::npos) << run.out;
        }
        if (c.status == 1) {
            EXPECT_EQ(run.out.find("OK!"), std::string::npos) << run.out;
        }
        if (c.check) c.check(station);
    }
}

// A poll killed at any moment (a crash, a power cut) leaves every file whole: the one it had or the
// one it was writing, never half of it; and the next poll works.
TEST_F(KestalCli, PollKilledAtAnyMomentLeavesEveryFileWhole) {
    ProcessResult first = Cli(station_, {"poll"});
    ASSERT_EQ(first.status, 0) << first.err;
    // Without databases (RRDtool updates them in place) and the atomic writer's temporary files.
    auto wholeFiles = [this] {
        std::map<std::string, std::string> files = StationFiles(station_);
        std::erase_if(files, [](const auto& file) {
            const std::string name = std::filesystem::path(file.first).filename().string();
            // The alarm journal is a database of its own, checked by the journal's kill test; the writer
            // lock names whoever held it last.
            return name.ends_with(".rrd") || name.starts_with(".") || name.starts_with("journal.sqlite") ||
                   name == "station.lock";
        });
        return files;
    };
    const std::map<std::string, std::string> expected = wholeFiles();
    ASSERT_TRUE(expected.count("data/checked.ini") && expected.count("rrd/Узел А/boards.txt"));
    for (int delay : {1, 15, 30, 45, 60, 80, 100, 130, 160, 200, 250, 300}) {
        SCOPED_TRACE("killed after " + std::to_string(delay) + " ms");
        // The wait of RunProcess ends in SIGKILL.
        RunProcess({kCli, "--station", station_.path().string(), "poll"}, std::chrono::milliseconds(delay));
        EXPECT_EQ(wholeFiles(), expected);
        for (const char* database : {"Узел А/2.rrd", "Узел А/5.rrd", "Узел Б/1.rrd"}) {
            const ProcessResult info = RunProcess({"/usr/bin/rrdtool", "info", (station_.rrd() / database).string()});
            EXPECT_EQ(info.status, 0) << database << ": " << info.err;
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // one update per second and file
    ProcessResult next = Cli(station_, {"poll"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(next.out, "OK!\n");
}

// The board of Узел А in slot 2 reads 48 on its first parameter; a limit of 0..10 puts it out.
std::string PutFirstReadingOutOfLimits(const TestStation& station) {
    const std::string param = testing::DataSources(station.rrd() / "Узел А" / "2.rrd").at(0);
    const ProcessResult limits = Cli(station, {"limits", "Узел А", "2", param, "0", "10"});
    EXPECT_EQ(limits.status, 0) << limits.err;
    return param;
}

std::vector<boost::json::object> JsonLines(const std::string& text) {
    std::vector<boost::json::object> objects;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) objects.push_back(boost::json::parse(line).as_object());
    return objects;
}

TEST_F(KestalCli, EventsPrintTheJournalAndAckAcknowledgesInTheOperatorsName) {
    ASSERT_EQ(Cli(station_, {"poll"}).status, 0);
    PutFirstReadingOutOfLimits(station_);
    const std::time_t before = std::time(nullptr);
    EXPECT_EQ(Cli(station_, {"poll"}).status, 3);

    const ProcessResult json = Cli(station_, {"events", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const std::vector<boost::json::object> events = JsonLines(json.out);
    ASSERT_EQ(events.size(), 1u) << json.out;
    EXPECT_EQ(events[0].at("kind").as_string(), "limits");
    EXPECT_EQ(events[0].at("unit").as_string(), "Узел А");
    EXPECT_EQ(events[0].at("slot").as_int64(), 2);
    EXPECT_EQ(events[0].at("worst").as_double(), 48.0);
    EXPECT_EQ(events[0].at("upper").as_double(), 10.0);
    EXPECT_GE(events[0].at("begin").as_int64(), before);
    EXPECT_TRUE(events[0].at("end").is_null());
    EXPECT_FALSE(events[0].at("acknowledged").as_bool());

    const ProcessResult text = Cli(station_, {"events", "--unit", "Узел А", "--active"});
    EXPECT_EQ(text.out.substr(0, text.out.find('\n')),
              "Номер\tНачало\tКонец\tДлительность\tБлок\tМесто\tПлата\tПараметр\tСобытие\tХудшее значение\t"
              "Нижняя граница\tВерхняя граница\tСостояние\tОтметки");
    EXPECT_NE(text.out.find("\tУзел А\t2\t"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("\tВне границ\t48.00\t0.00\t10.00\tАктивно, не квитировано\t\n"), std::string::npos)
        << text.out;

    const ProcessResult ack = Cli(station_, {"ack", "--all"});
    EXPECT_EQ(ack.status, 0) << ack.err;
    EXPECT_EQ(ack.out, "Квитировано событий: 1\n");
    EXPECT_EQ(Cli(station_, {"events", "--unacked", "--json"}).out, "");
    const std::vector<boost::json::object> acked = JsonLines(Cli(station_, {"events", "--json"}).out);
    ASSERT_EQ(acked.size(), 1u);
    EXPECT_FALSE(acked[0].at("acknowledged_by").as_string().empty());

    for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>>{
             {"events", "--since", "вчера"}, {"events", "--bogus"}, {"ack"}, {"ack", "x"}, {"ack", "99"}})
        EXPECT_EQ(Cli(station_, wrong).status, 2) << wrong.back();
}

// A poll killed at any moment leaves a journal that opens and holds the events of the polls before.
TEST_F(KestalCli, TheJournalSurvivesAPollKilledAtAnyMoment) {
    ASSERT_EQ(Cli(station_, {"poll"}).status, 0);
    PutFirstReadingOutOfLimits(station_);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ASSERT_EQ(Cli(station_, {"poll"}).status, 3);
    const std::string event = Cli(station_, {"events", "--json"}).out;
    ASSERT_EQ(JsonLines(event).size(), 1u);
    const std::string journal = station_.file("journal.sqlite").string();
    for (int delay : {1, 20, 40, 60, 90, 120, 160, 200, 250, 300}) {
        SCOPED_TRACE("killed after " + std::to_string(delay) + " ms");
        RunProcess({kCli, "--station", station_.path().string(), "poll"}, std::chrono::milliseconds(delay));
        EXPECT_EQ(RunProcess({"/usr/bin/sqlite3", journal, "PRAGMA integrity_check"}).out, "ok\n");
        const std::vector<boost::json::object> events = JsonLines(Cli(station_, {"events", "--json"}).out);
        ASSERT_GE(events.size(), 1u);
        EXPECT_EQ(boost::json::serialize(events[0]) + "\n", event);
    }
}

struct JournalFixture {
    const char* name;
    std::function<bool(const std::filesystem::path&)> make;
};

void PrintTo(const JournalFixture& fixture, std::ostream* out) { *out << fixture.name; }

class KestalCliDamagedJournal : public KestalCli, public ::testing::WithParamInterface<JournalFixture> {};

// Before, a journal damaged inside a page lost every later poll's events without a word (`events`
// listed nothing, status 0), and one of other tables was refused at every run; neither was set aside.
TEST_P(KestalCliDamagedJournal, IsNamedSetAsideByThePollAndTheEventsGoToANewJournal) {
    ASSERT_EQ(Cli(station_, {"poll"}).status, 0);
    PutFirstReadingOutOfLimits(station_);
    const std::filesystem::path journal = station_.file("journal.sqlite");
    for (const char* side : {"", "-wal", "-shm"}) std::filesystem::remove(journal.string() + side);
    ASSERT_TRUE(GetParam().make(journal));
    const std::string damaged = testing::ReadFileBytes(journal);

    const ProcessResult listed = Cli(station_, {"events"});
    EXPECT_EQ(listed.status, 1);
    EXPECT_NE(listed.err.find(JournalDamagedText(journal)), std::string::npos) << listed.err;

    const ProcessResult poll = Cli(station_, {"poll"});
    EXPECT_EQ(poll.status, 3) << poll.err;
    const std::filesystem::path kept = station_.file("journal.sqlite.damaged");
    EXPECT_NE(poll.err.find(JournalSetAsideText(kept)), std::string::npos) << poll.err;
    EXPECT_TRUE(testing::ReadFileBytes(kept) == damaged) << "kept as it was";
    const ProcessResult events = Cli(station_, {"events", "--json"});
    ASSERT_EQ(events.status, 0) << events.err;
    const std::vector<boost::json::object> begun = JsonLines(events.out);
    ASSERT_EQ(begun.size(), 1u) << events.out;
    EXPECT_EQ(begun[0].at("kind").as_string(), "limits");
    EXPECT_EQ(begun[0].at("unit").as_string(), "Узел А");

    const ProcessResult next = Cli(station_, {"poll"});
    EXPECT_EQ(next.err.find("Журнал событий"), std::string::npos) << "the new journal is sound: " << next.err;
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, KestalCliDamagedJournal,
    ::testing::Values(JournalFixture{"CorruptBTreePage",
                                     [](const std::filesystem::path& file) {
                                         testing::WriteJournal(file, 2000, std::time(nullptr) - 3600);
                                         return testing::CorruptInteriorPage(file);
                                     }},
                      JournalFixture{"WrongSchema",
                                     [](const std::filesystem::path& file) {
                                         return testing::WriteDatabase(
                                             file, "CREATE TABLE events(id INTEGER PRIMARY KEY, note TEXT); "
                                                   "INSERT INTO events(note) VALUES('x');");
                                     }}),
    [](const ::testing::TestParamInfo<JournalFixture>& info) { return std::string(info.param.name); });

// kestal-cli watch polls every period until SIGTERM or SIGINT; a signal at any moment ends it within
// two seconds, a poll under way ending first, and leaves every file whole.
TEST_F(KestalCli, WatchPollsUntilASignalAndEndsWithinTwoSecondsLeavingEveryFileWhole) {
    const std::regex line("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\tблоков 3\\tбез ответа \\d+\\tвне границ \\d+\\tне записано 0");
    const std::vector<std::string> watch{kCli, "--station", station_.path().string(), "watch", "--every", "1"};
    for (const auto& [delay, signal] : std::vector<std::pair<int, int>>{
             {150, SIGTERM}, {400, SIGINT}, {900, SIGTERM}, {1500, SIGTERM}, {2300, SIGINT}}) {
        SCOPED_TRACE("signal " + std::to_string(signal) + " after " + std::to_string(delay) + " ms");
        const ProcessResult run = RunProcess(watch, std::chrono::seconds(30), {},
                                             testing::SignalAt{std::chrono::milliseconds(delay), signal});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_LT(run.afterSignal, std::chrono::milliseconds(2000));
        std::istringstream lines(run.out);
        int polls = 0;
        for (std::string text; std::getline(lines, text); ++polls) EXPECT_TRUE(std::regex_match(text, line)) << text;
        EXPECT_LE(polls, 1);
        for (const char* database : {"Узел А/2.rrd", "Узел А/5.rrd", "Узел Б/1.rrd"}) {
            if (polls == 0) break;  // ended before its first poll had begun
            EXPECT_EQ(RunProcess({"/usr/bin/rrdtool", "info", (station_.rrd() / database).string()}).status, 0) << database;
        }
    }
    EXPECT_TRUE(std::filesystem::exists(station_.file("checked.ini")));
    for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>>{
             {"watch"}, {"watch", "--every", "0"}, {"watch", "--every", "5x"}, {"watch", "--often"}})
        EXPECT_EQ(Cli(station_, wrong).status, 2) << wrong.back();
}

// The units of KestalCli, each answer a quarter of a second late: a poll runs long enough to be sent a
// signal while it is under way.
class KestalCliSlowUnits : public KestalCli {
protected:
    KestalCliSlowUnits() : KestalCli(UnitsConfig("delay_ms = 250\n")) {}

    // The requests the units have had so far (0 when unitsim does not say).
    long long Requests() {
        const std::string counters = sim_.Counters();
        return counters.empty() ? 0 : std::stoll(counters);
    }
};

// A request to end while a poll runs (a service stopped, Ctrl+C, a closed terminal or a dropped ssh):
// before, `poll` died at once on each of them and `watch` on SIGHUP, and that poll's readings were lost.
TEST_F(KestalCliSlowUnits, ARequestToEndDuringAPollLetsThePollEndAndBeStoredWhole) {
    const std::regex watchLine("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\tблоков 3\\tбез ответа 0\\tвне границ 0\\tне записано 0\n");
    for (const auto& [command, signal] : std::vector<std::pair<std::string, int>>{
             {"poll", SIGTERM}, {"poll", SIGINT}, {"poll", SIGHUP}, {"watch", SIGHUP}}) {
        SCOPED_TRACE(command + ", signal " + std::to_string(signal));
        TestStation station;
        station.Write("data.ini", station_.Read("data.ini"));
        std::vector<std::string> args{kCli, "--station", station.path().string(), command};
        if (command == "watch") args.insert(args.end(), {"--every", "1"});
        // The sign that the poll is under way: the units are being asked (opening the station asks none).
        const long long before = Requests();
        const ProcessResult run = RunProcess(args, std::chrono::seconds(60), {},
                                             testing::SignalAt{std::chrono::milliseconds(0), signal,
                                                               [&] { return Requests() > before; }});
        ASSERT_GE(run.afterSignal.count(), 0) << "ended before its poll began: " << run.err;
        EXPECT_EQ(run.status, 0) << run.err;
        if (command == "poll") {
            EXPECT_EQ(run.out, "OK!\n");
        } else {
            EXPECT_TRUE(std::regex_match(run.out, watchLine)) << run.out;
        }
        EXPECT_EQ(LastUpdate(station.rrd() / "Узел А" / "2.rrd"), (std::vector<std::string>{"48", "12.1", "2.5", "31.5", "3000"}));
        EXPECT_EQ(LastUpdate(station.rrd() / "Узел А" / "5.rrd"), (std::vector<std::string>{"40", "3.3", "4"}));
        EXPECT_EQ(LastUpdate(station.rrd() / "Узел Б" / "1.rrd"), (std::vector<std::string>{"31", "3.3", "2"}));
        // The files the list writes once the poll has ended.
        EXPECT_EQ(station.Read("checked.ini"), CrLf({"[Node]", "1", "0", "1", "[Node]", "2", "0", "[Node]", "3"}));
    }
}

// Before, removing data/station.lock while watch ran let a second writer in beside it.
TEST_F(KestalCli, ARemovedLockFileLetsNoSecondWriterInBesideWatch) {
    ProcessResult second;
    const ProcessResult watch = RunProcess(
        {kCli, "--station", station_.path().string(), "watch", "--every", "1"}, std::chrono::seconds(60), {},
        testing::SignalAt{std::chrono::milliseconds(0), SIGTERM, [&] {
                              // Once watch holds the station (the lock file names it), the file goes.
                              if (testing::ReadFileBytes(station_.file("station.lock")).find("kestal-cli watch") ==
                                  std::string::npos)
                                  return false;
                              std::filesystem::remove(station_.file("station.lock"));
                              second = Cli(station_, {"poll"});
                              return true;
                          }});
    EXPECT_EQ(watch.status, 0) << watch.err;
    EXPECT_EQ(second.status, 1) << second.err;
    EXPECT_NE(second.err.find("сейчас изменяет другая программа"), std::string::npos) << second.err;
    EXPECT_EQ(second.out, "");
}

// A caching daemon that hangs up on every connection: before, the first write to it ended kestal-cli
// with SIGPIPE (status 141, nothing stored, nothing said), in a poll and in a graph alike.
TEST_F(KestalCli, ADaemonThatHangsUpCostsNoReading) {
    testing::ClosingUnixSocket daemon;
    ASSERT_TRUE(daemon.ready());
    station_.Write("store.ini", "rrdcached=" + daemon.address() + "\n");
    const ProcessResult poll = Cli(station_, {"poll"});
    ASSERT_EQ(poll.status, 0) << poll.err;
    EXPECT_EQ(poll.out, "OK!\n");
    EXPECT_GT(daemon.accepted(), 0);
    const std::filesystem::path database = station_.rrd() / "Узел А" / "2.rrd";
    EXPECT_EQ(LastUpdate(database), (std::vector<std::string>{"48", "12.1", "2.5", "31.5", "3000"}));
    EXPECT_EQ(LastUpdate(station_.rrd() / "Узел Б" / "1.rrd"), (std::vector<std::string>{"31", "3.3", "2"}));
    // Said once in the log, as for a daemon that is down.
    const std::string log = testing::ReadFileBytes(station_.file("log_0.log"));
    const std::string said = "rrdcached " + daemon.address() + " cannot be reached: the databases were written directly";
    const size_t first = log.find(said);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(said, first + 1), std::string::npos) << log;

    const std::time_t now = std::time(nullptr);
    const std::filesystem::path picture = station_.path() / "graph.png";
    const ProcessResult graph = Cli(station_, {"graph", "Узел А", "2", testing::DataSources(database).at(0),
                                               std::to_string(now - 3600), std::to_string(now), picture.string()});
    EXPECT_EQ(graph.status, 0) << graph.err;
    EXPECT_TRUE(std::filesystem::exists(picture));
}

TEST_F(KestalCli, ImportMapReplacesTheNetworkAndPollsEveryBoard) {
    station_.Write("checked.ini", CrLf({"[Node]", "1"}));
    const std::filesystem::path map = station_.path() / "карта.ini";
    testing::WriteFileBytes(map, CrLf({"[Common]", "encode=utf8", "[AreaNodes]", "[GroupNodes]", "Name[0]=Восток",
                                       "Name[1]=Пустая", "[DevNodes]", "IP[0]=10.1.2.3", "Name[0]=Первый", "a", "b",
                                       "Kind[0]=1", "Parent[0]=Восток"}));
    ProcessResult run = Cli(station_, {"import-map", map.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "imported 1 groups, 1 units\n");
    EXPECT_NE(run.err.find("не содержит блоков ТКЛ"), std::string::npos) << run.err;
    EXPECT_EQ(station_.Read("data.ini"), Utf8ToCp1251(CrLf({"[GroupNode]", "Восток", "0", "10.1.2.3", "Первый"})));
    // The old list wrote its polled boards as it went; then the file is removed.
    EXPECT_FALSE(std::filesystem::exists(station_.file("checked.ini")));
}

TEST_F(KestalCli, BrokenMapChangesNothingAndNamesTheLine) {
    const std::string before = station_.Read("data.ini");
    const std::filesystem::path map = station_.path() / "map.ini";
    testing::WriteFileBytes(map, CrLf({"[Common]", "[AreaNodes]", "[GroupNodes]", "Name[0]", "[DevNodes]"}));
    ProcessResult run = Cli(station_, {"import-map", map.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("строка 4"), std::string::npos) << run.err;
    EXPECT_EQ(station_.Read("data.ini"), before);
}

// The count of a unit's silent polls outlives the process, as the journal holds it: a station polled by
// one `kestal-cli poll` after another (from cron) only probes a unit silent for three polls, as `watch`
// does, instead of waiting out its timeout and retries at every run. Counted at the agent, by the
// silent unit's datagrams. A unit that comes back answers its probe late (after the others were
// asked), and is still polled in full by that same run.
TEST(KestalCliSilentUnits, AUnitSilentForFourPollsInARowCostsTheFifthOneProbe) {
    UnitSimProcess sim("[unit " + LoopbackAddress(0) + "]\ncommunity = public\nboard 2 = PSU-48\nparam 2 .3.0 = 480\n"
                       "[unit " + LoopbackAddress(1) + "]\ncommunity = public\nsilent = until signal 1\ndelay_ms = 150\n"
                       "board 1 = PSU-48\nparam 1 .3.0 = 470\n");
    ASSERT_TRUE(sim.ready()) << sim.error();
    TestStation station;
    station.Write("snmp.ini", "community=public\ntimeout_ms=400\nretries=1\n");
    station.Write("data.ini", Utf8ToCp1251(CrLf({"[GroupNode]", "Север", "1", LoopbackAddress(0) + ":" + std::to_string(sim.port()),
                                                 "Узел А", "2", LoopbackAddress(1) + ":" + std::to_string(sim.port()),
                                                 "Узел Б"})));
    // unitsim counts what a silent unit drops among the datagrams it ignores.
    const auto dropped = [&sim] {
        const std::string counters = sim.Counters();
        std::smatch found;
        EXPECT_TRUE(std::regex_search(counters, found, std::regex("(\\d+) ignored"))) << counters;
        return found.empty() ? 0 : std::stoi(found[1]);
    };
    std::vector<int> perRun;
    int before = dropped();
    for (int run = 0; run < 5; ++run) {
        const ProcessResult poll = Cli(station, {"poll"});
        EXPECT_EQ(poll.status, 3) << poll.err;  // the silent unit's row
        const int now = dropped();
        perRun.push_back(now - before);
        before = now;
    }
    EXPECT_EQ(perRun, (std::vector<int>{2, 2, 2, 1, 1})) << "a try and a retry, then one probe";

    ASSERT_TRUE(sim.Signal());
    const ProcessResult back = Cli(station, {"poll"});
    EXPECT_EQ(back.status, 0) << back.out << back.err;
    EXPECT_NE(back.out.find(kAllReadingsOk), std::string::npos) << back.out;
    const std::vector<boost::json::object> events = JsonLines(Cli(station, {"events", "--json"}).out);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].at("kind").as_string(), "silent");
    EXPECT_FALSE(events[0].at("end").is_null()) << "one silence, over at the run it came back";
}

TEST(KestalCliErrors, MissingCatalogueFailsWithTheMessage) {
    TestStation station;
    std::filesystem::remove(station.file("boards.json"));
    ProcessResult run = Cli(station, {"poll"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("Не найден файл boards.json"), std::string::npos) << run.err;
}

TEST(KestalCliErrors, WrongUsageIsRefused) {
    TestStation station;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"frobnicate"}, {"import-map"}, {"poll", "extra"}}) {
        ProcessResult run = Cli(station, args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("usage: kestal-cli"), std::string::npos) << run.err;
    }
    ProcessResult noFolder = RunProcess({kCli, "--station"});
    EXPECT_EQ(noFolder.status, 2);
    EXPECT_NE(noFolder.err.find("--station"), std::string::npos);
}

TEST(KestalCliErrors, BadSettingsAreNamedOnStderr) {
    TestStation station;
    station.Write("snmp.ini", "community=\nconcurrent_units=abc\n");
    station.Write("store.ini", "rrdcached=host:port\n");
    ProcessResult run = Cli(station, {"units"});
    EXPECT_EQ(run.status, 0) << run.err;
    for (const char* problem :
         {"Внимание: snmp.ini, строка 1: неверное значение community (допустимо непустое значение); используется "
          "community по умолчанию\n",
          "Внимание: snmp.ini, строка 2: неверное значение concurrent_units=abc (допустимо от 1 до 16384); "
          "используется 1024\n",
          "Внимание: store.ini, строка 1: неверное значение rrdcached=host:port (допустимо unix:/путь, /путь, узел или "
          "узел:порт); используется прямая запись баз\n"})
        EXPECT_NE(run.err.find(problem), std::string::npos) << run.err;
}

TEST(KestalCliErrors, StationFolderFromTheEnvironment) {
    TestStation station;
    setenv("KESTAL_STATION", station.path().c_str(), 1);
    ProcessResult run = RunProcess({kCli, "poll"});
    unsetenv("KESTAL_STATION");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Нет блоков для опроса.\n");  // a new station: no unit yet
    EXPECT_TRUE(std::filesystem::is_directory(station.rrd()));
}

// Every entry under the station folder, the diagnostic log included, with its bytes.
std::map<std::string, std::string> EveryEntry(const TestStation& station) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(station.path())) {
        const std::string name = entry.path().lexically_relative(station.path()).string();
        entries[name] = entry.is_regular_file() ? testing::ReadFileBytes(entry.path()) : "<folder>";
    }
    return entries;
}

// A station of one unit, "Узел А", that has never answered (nothing listens at its address).
void WriteNeverAnsweredUnit(const TestStation& station) {
    station.Write("data.ini", Utf8ToCp1251(CrLf({"[GroupNode]", "Север", "1", LoopbackAddress(5) + ":9", "Узел А"})));
}

// Before, export on a fresh station (a viewer of a collector's databases too) made the alarm journal,
// checked.ini, comments.ini, the limit files and an empty boards.txt, and set a damaged journal aside,
// although a reading command uses none of them.
TEST(ReadingCommands, CreateNothingInTheStationFolder) {
    const testing::TempFolder elsewhere;
    const std::string from = std::to_string(std::time(nullptr) - 7200);
    const std::string to = std::to_string(std::time(nullptr) - 3600);
    struct Case {
        const char* name;
        std::function<void(const TestStation&)> prepare;
    };
    const Case cases[] = {
        {"NodeListOnly", [](const TestStation&) {}},
        {"Viewer",
         [&](const TestStation& s) {
             s.Write("store.ini", "rrdcached=unix:" + (elsewhere / "nobody.sock").string() + "\nremote=yes\n");
         }},
        {"DamagedJournal", [](const TestStation& s) { s.Write("journal.sqlite", "no database at all"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestStation station;
        WriteNeverAnsweredUnit(station);
        c.prepare(station);
        const std::map<std::string, std::string> before = EveryEntry(station);
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"export", "Узел А", "2", from, to, (elsewhere / "e.csv").string()},
              {"graph", "Узел А", "2", "U_in", from, to, (elsewhere / "g.png").string()},
              {"limits", "Узел А", "2"}}) {
            const ProcessResult run = Cli(station, args);
            // The unit has never answered: no board of it is known.
            EXPECT_EQ(run.status, 2) << args[0] << " " << run.err;
            EXPECT_NE(run.err.find("no board in slot 2"), std::string::npos) << run.err;
            EXPECT_EQ(run.err.find("Журнал событий"), std::string::npos) << run.err;
        }
        EXPECT_EQ(EveryEntry(station), before);
    }
}

// Before, limits and import-map opened the alarm journal (and set a damaged one aside, naming it on the
// error output), and a type limit wrote an empty boards.txt for a unit that had never answered.
TEST(WritingCommands, ThatDoNotPollLeaveTheJournalAloneAndRecordNoUnknownBoards) {
    TestStation station;
    WriteNeverAnsweredUnit(station);
    station.Write("journal.sqlite", "no database at all");
    const testing::TempFolder elsewhere;
    const std::filesystem::path map = elsewhere / "map.ini";
    testing::WriteFileBytes(map, CrLf({"[Common]", "encode=utf8", "[AreaNodes]", "[GroupNodes]", "Name[0]=Север",
                                       "[DevNodes]", "IP[0]=10.1.2.3", "Name[0]=Узел А", "a", "b",
                                       "Kind[0]=1", "Parent[0]=Север"}));
    for (const std::vector<std::string>& args : {std::vector<std::string>{"limits", "--type", "1", "U_in", "40", "60"},
                                                 {"import-map", map.string()}}) {
        const ProcessResult run = Cli(station, args);
        EXPECT_EQ(run.status, 0) << args[0] << " " << run.err;
        EXPECT_EQ(run.err.find("Журнал событий"), std::string::npos) << run.err;
        EXPECT_EQ(station.Read("journal.sqlite"), "no database at all");
        EXPECT_FALSE(std::filesystem::exists(station.file("journal.sqlite.damaged")));
        EXPECT_FALSE(std::filesystem::exists(station.rrd() / "Узел А")) << args[0];
    }
    EXPECT_EQ(testing::ReadFileBytes(station.rrd() / "1.txt"), "1\n40\n60\n0\n0\n0\n0\n0\n0\n0\n0\n");
}

}  // namespace
}  // namespace kestal
