// The unit queries on the wire, against simulated units over loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <sstream>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include "catalogue/board_type.h"
#include "snmp/snmp_request.h"
#include "snmp/unit_table.h"
#include "support/log_capture.h"
#include "support/recording_asker.h"
#include "support/temp_folder.h"
#include "support/unitsim_process.h"

namespace kestal {
namespace {

using namespace std::chrono_literals;
using boost::log::trivial::info;
using boost::log::trivial::trace;
using boost::log::trivial::warning;
using testing::LoopbackAddress;
using testing::UnitSimProcess;

const std::string kBase = ".1.3.6.1.4.1.32109.7.4";
const std::string kLongName = "MUX-16" + std::string(994, 'X');  // a reported name of 1000 bytes

std::string Param(const std::string& oid, const std::string& name, const std::string& rule) {
    return R"({"oid": ")" + oid + R"(", "name": ")" + name + R"(", "label": ")" + name +
           R"(", "fun": "", "source_type": "GAUGE", "unit": "", "rule": )" + rule + "}";
}

std::string Type(const std::string& name, int index, bool sfp, const std::string& boardName,
                 const std::vector<std::string>& params) {
    std::string list;
    for (const std::string& p : params) list += (list.empty() ? "" : ",") + p;
    return R"({"name": ")" + name + R"(", "index": )" + std::to_string(index) +
           R"(, "sfp": )" + (sfp ? "true" : "false") + R"(, "board_names": [")" + boardName +
           R"("], "params": [)" + list + "]}";
}

// Mux (MUX-16): a = .5.0 / 10, b = .6.0, c = .7.0 / 4. Optics (OPT-2): ten module values.
// Probe (PROBE): .3.0 to .15.0 without divisor. Long: a Mux reported under a 1000-byte name.
board_type::Catalogue TestCatalogue() {
    const std::vector<std::string> mux = {Param(".5.0", "a", "10"), Param(".6.0", "b", "null"),
                                          Param(".7.0", "c", "4")};
    std::vector<std::string> optics, probe;
    for (int i = 0; i < 10; ++i) optics.push_back(Param("", "m" + std::to_string(i), "null"));
    for (int i = 3; i <= 15; ++i)
        probe.push_back(Param("." + std::to_string(i) + ".0", "p" + std::to_string(i), "null"));
    testing::TempFolder tmp;
    testing::WriteFileBytes(tmp / "boards.json",
                            "[" + Type("Mux", 2, false, "MUX-16", mux) + "," +
                                Type("Optics", 3, true, "OPT-2", optics) + "," +
                                Type("Probe", 4, false, "PROBE", probe) + "," +
                                Type("Long", 5, false, kLongName, mux) + "]");
    board_type::CatalogueFile file = board_type::ReadBoardsFile(tmp / "boards.json");
    EXPECT_EQ(file.error, "");
    return file.types;
}

// Short waits: these tests are about what is asked and answered, not about the default timing.
SnmpSettings Settings(const std::string& community = "public") {
    SnmpSettings settings;
    settings.community = community;
    settings.timeout = 100ms;
    settings.retries = 1;
    return settings;
}

std::string Unit(const std::string& address, const std::string& body) {
    return "[unit " + address + "]\nmodel = 7\ncommunity = public\n" + body + "\n";
}

class UnitQueries : public ::testing::Test {
protected:
    // The index-th unit's "address:port" on the simulator last started.
    std::string Endpoint(int index) const { return LoopbackAddress(index) + ":" + std::to_string(port_); }
    std::unique_ptr<UnitSimProcess> Start(const std::string& config) {
        auto sim = std::make_unique<UnitSimProcess>(config);
        EXPECT_TRUE(sim->ready()) << sim->error();
        port_ = sim->port();
        return sim;
    }

    const board_type::Catalogue catalogue = TestCatalogue();
    const board_type::BoardType* mux = &catalogue[0];
    const board_type::BoardType* optics = &catalogue[1];
    testing::LogCapture log;

private:
    int port_ = 0;
};

TEST_F(UnitQueries, NewBoardsJoinByTheirSlotAndUnknownNamesStayOut) {
    auto sim = Start(Unit(LoopbackAddress(0),
                          "board 3 = MUX-16\nparam 3 .5.0 = 30\n"
                          "board 5 = MUX-16\nparam 5 .5.0 = 50\nappear 5 = signal 1\n"
                          "board 7 = MUX-16\nparam 7 .5.0 = 70\n"
                          "board 9 = MUX-1\nboard 11 = mux-16\n"));
    UnitTable table({{4, Endpoint(0)}}, catalogue, Settings());
    table.Discover();
    UnitPoller* unit = table.Find(4);
    ASSERT_NE(unit, nullptr);
    EXPECT_FALSE(unit->ModelUnknown());
    EXPECT_EQ(unit->BaseOid(), kBase);
    EXPECT_EQ(unit->Boards(), (BoardList{{3, mux}, {7, mux}}));

    EXPECT_EQ(table.FetchNewBoards(), (std::map<int, BoardList>{}));
    EXPECT_EQ(table.ReadBoard(4, 7), (BoardReadings{7.0, -1.0, -0.25}));

    ASSERT_TRUE(sim->Signal());
    EXPECT_EQ(table.FetchNewBoards(), (std::map<int, BoardList>{{4, {{5, mux}}}}));
    EXPECT_EQ(unit->Boards(), (BoardList{{3, mux}, {5, mux}, {7, mux}}));
    // The names the unit reports, not the types' names ("Mux").
    for (int slot : {3, 5, 7}) EXPECT_EQ(unit->BoardName(slot), "MUX-16") << slot;
    EXPECT_EQ(unit->BoardName(9), "");  // a name the catalogue does not list
    EXPECT_EQ(unit->BoardName(4), "");
    EXPECT_EQ(table.ReadBoard(4, 5), (BoardReadings{5.0, -1.0, -0.25}));
    EXPECT_EQ(table.ReadBoard(4, 7), (BoardReadings{7.0, -1.0, -0.25}));
    EXPECT_EQ(table.ReadBoard(4, 9), BoardReadings{});

    // Slots 3 and 7 skipped: only slot 5 is read; an id without a poller is ignored.
    const PollResult result = table.Poll({{4, {3, 7}}, {99, {1}}});
    EXPECT_EQ(result, (PollResult{{4, {{5, {5.0, -1.0, -0.25}}}}}));
    EXPECT_TRUE(table.ChangedIds().empty());
    EXPECT_EQ(log.Messages(warning), std::vector<std::string>{});
}

// Without base.s.1.0 objects, the GETNEXTs of an empty slot and of the next slot both reach the next
// board's name; before, that board was listed twice.
TEST_F(UnitQueries, AUnitWithoutSlotStartObjectsListsEachBoardOnce) {
    auto sim = Start(Unit(LoopbackAddress(0), "slot_status = no\nboard 3 = MUX-16\nboard 7 = OPT-2\n"));
    UnitTable table({{1, Endpoint(0)}}, catalogue, Settings());
    table.Discover();
    EXPECT_EQ(table.Find(1)->Boards(), (BoardList{{3, mux}, {7, optics}}));
    EXPECT_EQ(table.FetchNewBoards(), (std::map<int, BoardList>{}));
    EXPECT_EQ(table.Find(1)->Boards(), (BoardList{{3, mux}, {7, optics}}));
}

TEST_F(UnitQueries, ReadingsTakeTheLow32BitsOfNumbersAndMinusOneForAnythingElse) {
    auto sim = Start(Unit(LoopbackAddress(0),
                          "board 2 = PROBE\n"
                          "param 2 .3.0 = -7\n"
                          "param 2 .4.0 = u:4000000000\n"
                          "param 2 .5.0 = c:5\n"
                          "param 2 .6.0 = t:99\n"
                          "param 2 .7.0 = C:4294967301\n"
                          "param 2 .8.0 = s:abcd\n"
                          "param 2 .9.0 = x:0000000a\n"
                          "param 2 .10.0 = o:.1.3.6.1\n"
                          "param 2 .11.0 = a:10.0.0.1\n"
                          "param 2 .12.0 = null\n"
                          "param 2 .13.0 = noSuchInstance\n"
                          "param 2 .14.0 = big:60000\n"
                          "board 6 = MUX-16\nparam 6 .6.0 = 253\nparam 6 .7.0 = 10\n"));
    UnitTable table({{1, Endpoint(0)}}, catalogue, Settings());
    table.Discover();
    ASSERT_EQ(table.Find(1)->Boards().size(), 2u);
    EXPECT_EQ(table.ReadBoard(1, 2),
              (BoardReadings{-7, -294967296, 5, 99, 5, -1, -1, -1, -1, -1, -1, -1, -1}));
    // .5.0 missing: -1 / 10 at its position only; 253 without divisor; 10 / 4.
    EXPECT_EQ(table.ReadBoard(1, 6), (BoardReadings{-0.1, 253, 2.5}));
}

TEST_F(UnitQueries, AThreeNumberAddressIsNeverAsked) {
    // 127.A.B.C written as 127.A.(256B+C) would reach the same unit through inet_aton.
    const std::string full = LoopbackAddress(0);
    int a, b, c;
    ASSERT_EQ(std::sscanf(full.c_str(), "127.%d.%d.%d", &a, &b, &c), 3);
    const std::string threeNumbers = "127." + std::to_string(a) + "." + std::to_string(b * 256 + c);
    auto sim = Start(Unit(full, "board 3 = MUX-16\n"));
    UnitTable table({{1, threeNumbers + ":" + std::to_string(sim->port())}}, catalogue, Settings());
    table.Discover();
    EXPECT_TRUE(table.Find(1)->ModelUnknown());
    EXPECT_EQ(table.Poll({}), PollResult{});
    EXPECT_EQ(table.FetchNewBoards(), (std::map<int, BoardList>{}));
    EXPECT_EQ(table.StartTimes(), (std::map<int, int64_t>{{1, 0}}));
    EXPECT_NE(sim->Stop().find(" 0 requests"), std::string::npos);
}

TEST_F(UnitQueries, AUnitThatFallsSilentGivesFailureValuesAndLogLines) {
    auto sim = Start(Unit(LoopbackAddress(0),
                          "community = north7\nuptime = 500000\nsilent = signal 1\n"
                          "board 3 = MUX-16\nboard 4 = OPT-2\nmodule 4 1 = temp=20\n"));
    const std::string address = Endpoint(0);
    UnitTable table({{2, address}}, catalogue, Settings("north7"));
    table.Discover();
    ASSERT_EQ(table.Find(2)->Boards(), (BoardList{{3, mux}, {4, optics}}));
    EXPECT_EQ(table.Find(2)->BoardName(3), "MUX-16");
    EXPECT_NE(table.StartTimes().at(2), 0);
    ASSERT_TRUE(sim->Signal());

    const PollResult result = table.Poll({});
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result.at(2), (UnitReadings{{3, {-0.1, -1, -0.25}}, {4, BoardReadings(10, 0.0)}}));
    EXPECT_EQ(table.FetchNewBoards(), (std::map<int, BoardList>{}));
    // The reported names went with the failed fetch: the first name the type gives its boards stands in.
    EXPECT_EQ(table.Find(2)->BoardName(3), "MUX-16");
    EXPECT_EQ(table.StartTimes(), (std::map<int, int64_t>{{2, 0}}));
    EXPECT_FALSE(table.Find(2)->ModelUnknown());  // a known model stays known

    EXPECT_EQ(log.Messages(warning), (std::vector<std::string>{address + " SFP get ERROR",
                                                              address + " SFP get ERROR",
                                                              address + " boards get ERROR 2 "}));
    for (const testing::LogLine& line : log.Lines())
        EXPECT_EQ(line.message.find("north7"), std::string::npos) << line;
}

// Before, a board read that got no answer at all gave the failure values as readings.
TEST_F(UnitQueries, ABoardReadTellsAUnitThatDidNotAnswer) {
    auto sim = Start(Unit(LoopbackAddress(0), "board 3 = MUX-16\nparam 3 .5.0 = 30\nboard 4 = OPT-2\n"
                                              "module 4 1 = temp=20\nboard 5 = MUX-16\n"));
    UnitTable table({{1, Endpoint(0)}}, catalogue, Settings());
    table.Discover();
    ASSERT_EQ(table.Find(1)->Boards(), (BoardList{{3, mux}, {4, optics}, {5, mux}}));
    struct Case {
        std::string community;
        int slot;
        std::optional<BoardReadings> read;
    };
    const std::vector<Case> cases{
        {"public", 3, BoardReadings{3.0, -1.0, -0.25}},
        {"public", 5, BoardReadings{-0.1, -1.0, -0.25}},  // an answer without the values is an answer
        {"public", 9, BoardReadings{}},                    // no board there: nothing asked
        {"wrong", 3, std::nullopt},
        {"wrong", 4, std::nullopt},
    };
    for (const Case& c : cases) {
        table.SetCommunity(1, c.community);
        EXPECT_EQ(table.ReadBoard(1, c.slot), c.read) << c.community << " " << c.slot;
    }
}

// A station that opens knows from its journal which units were silent at its last poll: their
// discovery sends each one probe and waits for none. One that answers the probe meanwhile is discovered
// in full at once; one that stays silent keeps its known boards, model unknown, for the next poll to
// ask in full. Before, the opening waited out the silent unit's whole window (two seconds here).
TEST_F(UnitQueries, UnitsSilentBeforeAreProbedAtDiscoveryNotWaitedFor) {
    auto sim = Start(Unit(LoopbackAddress(0), "silent = yes\n") +
                     Unit(LoopbackAddress(1), "board 2 = MUX-16\n") + Unit(LoopbackAddress(2), "board 1 = MUX-16\n"));
    SnmpSettings patient = Settings();
    patient.timeout = 1000ms;
    UnitTable table({{3, Endpoint(0)}, {7, Endpoint(1)}, {9, Endpoint(2)}}, catalogue, patient);
    table.Find(3)->SetKnownBoards({{4, mux}});
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(table.Discover({3, 7}), (std::vector<int>{7, 9}));
    EXPECT_LT(std::chrono::steady_clock::now() - began, 1000ms) << "the silent unit's window is not waited for";
    EXPECT_TRUE(table.Find(3)->Discovered());
    EXPECT_TRUE(table.Find(3)->ModelUnknown());
    EXPECT_EQ(table.Find(3)->Boards(), (BoardList{{4, mux}}));
    EXPECT_FALSE(table.Find(7)->ModelUnknown()) << "its probe was answered: discovered in full";
    EXPECT_EQ(table.Find(7)->Boards(), (BoardList{{2, mux}}));
    EXPECT_EQ(table.Find(9)->Boards(), (BoardList{{1, mux}}));

    // The next poll asks the silent unit in full, and waits for it.
    const auto polled = std::chrono::steady_clock::now();
    table.Poll({});
    EXPECT_GE(std::chrono::steady_clock::now() - polled, 1900ms);
    EXPECT_EQ(table.SilentIds(), std::vector<int>{3});
}

TEST_F(UnitQueries, AUnitOffAtStartIsFoundWhenItComesBack) {
    auto sim = Start(Unit(LoopbackAddress(0), "silent = yes\n") +
                     Unit(LoopbackAddress(1),
                          "silent = until signal 1\nboard 2 = MUX-16\nparam 2 .5.0 = 11\n"
                          "board 8 = MUX-16\n") +
                     Unit(LoopbackAddress(2), "board 1 = MUX-16\nparam 1 .6.0 = 4\n"));
    UnitTable table({{7, Endpoint(1)}, {3, Endpoint(0)}, {9, Endpoint(2)}}, catalogue, Settings());
    EXPECT_EQ(table.Discover(), std::vector<int>{9});  // the units that did not answer have none yet
    EXPECT_TRUE(table.Find(3)->ModelUnknown());
    EXPECT_TRUE(table.Find(7)->ModelUnknown());
    EXPECT_EQ(table.Find(3)->BaseOid(), ".1.3.6.1.4.1.32109");
    EXPECT_EQ(table.Find(9)->Boards(), (BoardList{{1, mux}}));
    EXPECT_EQ(table.FetchNewBoards(), (std::map<int, BoardList>{}));

    const PolledSlots skipped = {{7, {8}}};
    EXPECT_EQ(table.Poll(skipped), (PollResult{{9, {{1, {-0.1, 4, -0.25}}}}}));
    EXPECT_TRUE(table.ChangedIds().empty());

    ASSERT_TRUE(sim->Signal());
    EXPECT_EQ(table.Poll(skipped),
              (PollResult{{7, {{2, {1.1, -1, -0.25}}}}, {9, {{1, {-0.1, 4, -0.25}}}}}));
    EXPECT_EQ(table.ChangedIds(), std::vector<int>{7});
    EXPECT_EQ(table.Find(7)->BaseOid(), kBase);
    EXPECT_EQ(table.Find(7)->Boards(), (BoardList{{2, mux}, {8, mux}}));
    EXPECT_EQ(table.Poll(skipped).at(7), (UnitReadings{{2, {1.1, -1, -0.25}}}));
    EXPECT_TRUE(table.ChangedIds().empty());

    // The unit that never answered left info lines only: nothing reaches the log file.
    EXPECT_EQ(log.Messages(warning), std::vector<std::string>{});
    const std::vector<testing::LogLine> lines = log.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), testing::LogLine{info, Endpoint(0) + " disabled"}),
              4);  // one probe per fetch and per poll
}

TEST_F(UnitQueries, AnErrorStatusFailsTheWholeRequest) {
    auto sim = Start(Unit(LoopbackAddress(0),
                          "board 3 = MUX-16\nparam 3 .5.0 = 20\nparam 3 .7.0 = 8\n"
                          "error_status = 5\nerror_oid = " + kBase + ".3.6.0\n") +
                     Unit(LoopbackAddress(1),
                          "board 3 = MUX-16\nerror_status = 2\nerror_oid = " + kBase + ".5.1.0\n"));
    UnitTable table({{1, Endpoint(0)}, {2, Endpoint(1)}}, catalogue, Settings());
    table.Discover();
    EXPECT_EQ(table.Find(1)->Boards(), (BoardList{{3, mux}}));
    EXPECT_EQ(table.Find(2)->Boards(), BoardList{});
    EXPECT_EQ(table.ReadBoard(1, 3), (BoardReadings{-0.1, -1, -0.25}));
    // The discovery asks slots 1 to 25; slot 5's OID is the 5th: status 0, error index 5.
    EXPECT_EQ(log.Messages(warning), std::vector<std::string>{Endpoint(1) + " boards get ERROR 0 5"});
}

TEST_F(UnitQueries, ModulePagesOnTheWire) {
    auto sim = Start(Unit(LoopbackAddress(0),
                          "board 4 = OPT-2\n"
                          "module 4 1 = temp=-12.5 vcc=3.3 bias=8 tx=0.5 rx=0.25\n"
                          "module 4 2 = temp=30 bad_checksum\n"
                          "board 6 = OPT-2\n"
                          "module 6 1 = length=105\n"
                          "module 6 2 = length=106\n"
                          "board 8 = OPT-2\n"
                          "param 8 .21.0 = 7\n"
                          "param 8 .23.0 = o:.1.3.6.1.4.1.1.1.1.1.1.1.1.1.1.1.1\n"));
    UnitTable table({{1, Endpoint(0)}}, catalogue, Settings());
    table.Discover();
    ASSERT_EQ(table.Find(1)->Boards().size(), 3u);
    EXPECT_EQ(table.ReadBoard(1, 8), BoardReadings(10, -1.0));  // pages that are not octet strings
    const BoardReadings four = table.ReadBoard(1, 4).value();
    ASSERT_EQ(four.size(), 10u);
    const BoardReadings module1(four.begin(), four.begin() + 5);
    EXPECT_EQ(module1, (BoardReadings{-12.5, 3.3, 8, 0.5, 0.25}));
    EXPECT_EQ(BoardReadings(four.begin() + 5, four.end()), BoardReadings(5, -1.0));
    const BoardReadings six = table.ReadBoard(1, 6).value();
    ASSERT_EQ(six.size(), 10u);
    EXPECT_EQ(BoardReadings(six.begin(), six.begin() + 5), BoardReadings(5, -1.0));
    EXPECT_EQ(six[5], 25.0);  // 106 bytes are enough; the defaults decode

    EXPECT_EQ(log.Messages(warning), std::vector<std::string>{});
    std::vector<std::string> ok;
    for (const testing::LogLine& line : log.Lines())
        if (line.message.find("SFP") != std::string::npos) ok.push_back(line.message);
    EXPECT_EQ(ok, (std::vector<std::string>(2, Endpoint(0) + " SFP get OK")));
}

TEST_F(UnitQueries, StartTimeFromTheUpTime) {
    const std::string tail = "\nboard 3 = MUX-16\n";
    auto sim = Start(Unit(LoopbackAddress(0), "uptime = 3000000000 frozen" + tail) +
                     Unit(LoopbackAddress(1), "object .1.3.6.1.2.1.1.3.0 = i:12345" + tail) +
                     Unit(LoopbackAddress(2), "uptime = 99 frozen" + tail) +
                     Unit(LoopbackAddress(3), "uptime = absent" + tail) +
                     Unit(LoopbackAddress(4), "object .1.3.6.1.2.1.1.3.0 = s:abc" + tail) +
                     Unit(LoopbackAddress(5), "object .1.3.6.1.2.1.1.3.0 = i:-500" + tail) +
                     Unit(LoopbackAddress(6), "object .1.3.6.1.2.1.1.3.0 = c:500" + tail));
    std::vector<UnitAddress> units;
    for (int i = 0; i < 7; ++i) units.push_back({i, Endpoint(i)});
    UnitTable table(units, catalogue, Settings());
    const int64_t before = std::time(nullptr);
    const std::map<int, int64_t> starts = table.StartTimes();
    const int64_t after = std::time(nullptr);
    ASSERT_EQ(starts.size(), 7u);
    EXPECT_GE(starts.at(0), before - 30000000);  // TimeTicks above 2^31 count unsigned
    EXPECT_LE(starts.at(0), after - 30000000);
    EXPECT_GE(starts.at(1), before - 123);  // an INTEGER is taken too
    EXPECT_LE(starts.at(1), after - 123);
    for (int id = 2; id < 7; ++id)
        EXPECT_EQ(starts.at(id), 0) << id;  // under a second; absent; wrong types; < 0
    // The units are asked at once, so their lines come in the order of the answers.
    std::vector<std::string> warnings = log.Messages(warning);
    std::sort(warnings.begin(), warnings.end());
    EXPECT_EQ(warnings,
              (std::vector<std::string>{Endpoint(3) + " runtime get BAD", Endpoint(4) + " runtime get BAD",
                                        Endpoint(5) + " runtime get BAD", Endpoint(6) + " runtime get BAD"}));
}

// Answers of the wrong shape give failure values or are ignored; nothing is read past a value.
TEST_F(UnitQueries, HostileAnswerShapes) {
    const std::string boards = "board 3 = MUX-16\nparam 3 .5.0 = 20\nparam 3 .6.0 = 6\nparam 3 .7.0 = 8\n"
                               "board 4 = OPT-2\nmodule 4 1 = temp=25\nmodule 4 2 = temp=25\n"
                               "board 25 = MUX-16\n";
    auto sim = Start(Unit(LoopbackAddress(0), "truncate_oids = 7\n" + boards) +
                     Unit(LoopbackAddress(1), "truncate_oids = 11\n" + boards) +
                     Unit(LoopbackAddress(2), "extra_bindings = 3\n" + boards) +
                     Unit(LoopbackAddress(3), "drop_bindings = 1\n" + boards) +
                     Unit(LoopbackAddress(4), "huge_strings = 1000\nboard 7 = \"" + kLongName +
                                                  "\"\nparam 7 .5.0 = 9\nboard 8 = OPT-2\n") +
                     Unit(LoopbackAddress(5), "huge_strings = 65000\n" + boards));
    std::vector<UnitAddress> units;
    for (int i = 0; i < 6; ++i) units.push_back({i, Endpoint(i)});
    UnitTable table(units, catalogue, Settings());
    table.Discover();

    // Cut to 7 sub-identifiers: no model. Dropped bindings: no answer to the model query.
    EXPECT_TRUE(table.Find(0)->ModelUnknown());
    EXPECT_TRUE(table.Find(3)->ModelUnknown());
    for (int id : {1, 2, 4, 5}) EXPECT_FALSE(table.Find(id)->ModelUnknown()) << id;

    const BoardList three = {{3, mux}, {4, optics}, {25, mux}};
    EXPECT_EQ(table.Find(1)->Boards(), three);  // base.s.2 still names slot s
    EXPECT_EQ(table.Find(2)->Boards(), three);  // copies of the last binding add slot 25 once
    EXPECT_EQ(table.Find(4)->Boards(), (BoardList{{7, &catalogue[3]}}));  // padded names: only the one listed so
    EXPECT_EQ(table.Find(5)->Boards(), BoardList{});  // 25 names of 65000 bytes do not fit in one answer
    EXPECT_EQ(table.Find(2)->BoardName(25), "MUX-16");
    EXPECT_EQ(table.Find(4)->BoardName(7), kLongName);

    const PollResult result = table.Poll({});
    // Units without a model or without boards give nothing.
    ASSERT_EQ(result.size(), 3u);
    // Answers naming other OIDs than asked carry no readings for them.
    EXPECT_EQ(result.at(1), (UnitReadings{{3, {-0.1, -1, -0.25}}, {4, BoardReadings(10, -1.0)},
                                          {25, {-0.1, -1, -0.25}}}));
    EXPECT_EQ(result.at(2).at(3), (BoardReadings{2, 6, 2}));  // extra bindings are ignored
    EXPECT_EQ(result.at(2).at(4).size(), 10u);
    EXPECT_EQ(result.at(2).at(4)[0], 25.0);
    EXPECT_EQ(result.at(4), (UnitReadings{{7, {0.9, -1, -0.25}}}));
}

// The boards of every unit of the table, by id.
std::map<int, BoardList> BoardsOf(const UnitTable& table) {
    std::map<int, BoardList> boards;
    for (const auto& [id, poller] : table.Pollers()) boards[id] = poller.Boards();
    return boards;
}

// Asking many units at once changes nothing but the time: the same values for the same units.
TEST_F(UnitQueries, ConcurrentUnitsGiveTheSameResultsAsOneAfterTheOther) {
    std::string config;
    for (int i = 0; i < 16; ++i) {
        std::string body = "uptime = " + std::to_string(100000 * (i + 1)) + " frozen\n";
        if (i % 5 == 2) body += "silent = yes\n";
        for (int slot = 1 + i % 3; slot <= 25; slot += 7) {
            body += "board " + std::to_string(slot) + " = " + (slot % 2 ? "MUX-16" : "OPT-2") + "\n";
            body += "param " + std::to_string(slot) + " .5.0 = " + std::to_string(i * 100 + slot) + "\n";
            body += "module " + std::to_string(slot) + " 1 = temp=" + std::to_string(i) + "\n";
        }
        config += Unit(LoopbackAddress(i), body);
    }
    auto sim = Start(config);
    std::vector<UnitAddress> units;
    for (int i = 0; i < 16; ++i) units.push_back({100 - 5 * i, Endpoint(i)});  // ids in the opposite order of the addresses
    SnmpSettings parallel = Settings();
    parallel.concurrentUnits = 8;

    UnitTable one(units, catalogue, Settings());
    UnitTable many(units, catalogue, parallel);
    one.Discover();
    many.Discover();
    const std::map<int, BoardList> boards = BoardsOf(one);
    EXPECT_EQ(BoardsOf(many), boards);
    EXPECT_EQ(boards.at(25).size(), 4u);  // unit 15, slots 1, 8, 15, 22
    const PollResult expected = one.Poll({});
    EXPECT_EQ(many.Poll({}), expected);
    EXPECT_EQ(expected.size(), 13u);  // three units are silent
    EXPECT_EQ(expected.at(100).at(1), (BoardReadings{0.1, -1, -0.25}));  // unit 0, slot 1
    const std::map<int, int64_t> starts = many.StartTimes();
    ASSERT_EQ(starts.size(), 16u);
    int64_t previous = 0;
    for (const auto& [id, start] : starts) {
        const int unit = (100 - id) / 5;
        EXPECT_EQ(start == 0, unit % 5 == 2) << unit;
        if (start != 0 && previous != 0) {
            EXPECT_GT(start, previous) << unit;  // less up time: started later
        }
        previous = start;
    }
}

// The sub-identifiers of a dotted OID text.
std::vector<oid> Oid(const std::string& text) {
    std::vector<oid> ids;
    std::istringstream parts(text);
    for (std::string part; std::getline(parts, part, '.');)
        if (!part.empty()) ids.push_back(std::stoul(part));
    return ids;
}

// A response PDU without error, as a unit sends it, to fill with bindings.
netsnmp_pdu* Response() {
    netsnmp_pdu* response = snmp_pdu_create(SNMP_MSG_RESPONSE);
    response->errstat = SNMP_ERR_NOERROR;
    response->errindex = 0;
    return response;
}

void AddInteger(netsnmp_pdu* response, const std::string& name, long value) {
    const std::vector<oid> ids = Oid(name);
    snmp_pdu_add_variable(response, ids.data(), ids.size(), ASN_INTEGER, &value, sizeof value);
}

void AddText(netsnmp_pdu* response, const std::string& name, const std::string& text) {
    const std::vector<oid> ids = Oid(name);
    snmp_pdu_add_variable(response, ids.data(), ids.size(), ASN_OCTET_STR, text.data(), text.size());
}

// The answer of a unit of model 9 to the GETNEXT of the enterprise root.
netsnmp_pdu* ModelNine() {
    netsnmp_pdu* response = Response();
    AddInteger(response, ".1.3.6.1.4.1.32109.9.4.1.1.0", 1);
    return response;
}

// A poller asks through the asker it is handed, with its own address, community and timing, and reads
// the answers it hands back as answers from the network: here a unit of model 9 with no up time.
TEST(UnitPollerAsker, AsksThroughTheAskerItIsHandedWithItsOwnAddressCommunityAndTiming) {
    const board_type::Catalogue catalogue = TestCatalogue();
    int answers = 0;
    testing::RecordingAsker asker([&answers](const std::vector<std::string>&, int) {
        return answers++ == 0 ? ModelNine() : nullptr;
    });
    // An address nobody answers at: a request that went on the wire would not come back with model 9.
    UnitPoller poller("127.0.0.1:1", catalogue, Settings());
    poller.SetCommunity("north7");
    EXPECT_EQ(poller.DiscoverModel(asker), 9);
    EXPECT_EQ(poller.StartTime(asker), 0);
    const auto sent = [](const std::string& oid, int pduType) {
        return testing::AskedRequest{{oid}, pduType, "127.0.0.1:1", "north7", 100ms, 1};
    };
    EXPECT_EQ(asker.asked, (std::vector<testing::AskedRequest>{sent(kEnterpriseRoot, kSnmpGetNext),
                                                              sent(kUpTimeOid, kSnmpGet)}));
}

// A poll of a poller never discovered asks the model, then every slot and the names of the boards
// found, and only then reads them; nothing else.
TEST(UnitPollerAsker, NothingIsAskedBeforeAPollWhichDiscoversFirst) {
    const board_type::Catalogue catalogue = TestCatalogue();
    const std::string base = ".1.3.6.1.4.1.32109.9.4";
    // A unit of model 9 with a MUX-16 in slot 3 whose every parameter reads 40.
    testing::RecordingAsker asker([&](const std::vector<std::string>& oids, int pduType) {
        if (oids == std::vector<std::string>{kEnterpriseRoot}) return ModelNine();
        netsnmp_pdu* response = Response();
        if (pduType == kSnmpGetNext) {
            AddText(response, base + ".3.2.0", "MUX-16");
        } else {
            for (const std::string& name : oids) {
                if (name == base + ".3.2.0") {
                    AddText(response, name, "MUX-16 left");
                } else {
                    AddInteger(response, name, 40);
                }
            }
        }
        return response;
    });
    UnitPoller poller("127.0.0.1:1", catalogue, Settings());
    EXPECT_FALSE(poller.Discovered());

    EXPECT_EQ(poller.PollReadings(asker, {}), (UnitReadings{{3, {4, 40, 10}}}));
    EXPECT_TRUE(poller.Discovered());
    EXPECT_EQ(poller.BaseOid(), base);
    EXPECT_EQ(poller.Boards(), (BoardList{{3, &catalogue[0]}}));
    EXPECT_EQ(poller.BoardName(3), "MUX-16 left");
    std::vector<std::string> slots;
    for (int slot = 1; slot <= 25; ++slot) slots.push_back(base + "." + std::to_string(slot) + ".1.0");
    const auto sent = [](const std::vector<std::string>& oids, int pduType) {
        return testing::AskedRequest{oids, pduType, "127.0.0.1:1", "public", 100ms, 1};
    };
    const std::vector<testing::AskedRequest> expected = {
        sent({kEnterpriseRoot}, kSnmpGetNext),
        sent(slots, kSnmpGetNext),
        sent({base + ".3.2.0"}, kSnmpGet),
        sent({base + ".3.5.0", base + ".3.6.0", base + ".3.7.0"}, kSnmpGet)};
    EXPECT_EQ(asker.asked, expected);
}

// Before, an up time of type Integer64 (74) was refused as "runtime get BAD" although the rule takes it.
TEST(UnitPollerAsker, AnInteger64UpTimeGivesTheStart) {
    const board_type::Catalogue catalogue = TestCatalogue();
    testing::RecordingAsker asker([](const std::vector<std::string>& oids, int) {
        if (oids != std::vector<std::string>{kUpTimeOid}) return ModelNine();
        netsnmp_pdu* response = Response();
        const oid name[] = {1, 3, 6, 1, 2, 1, 1, 3, 0};
        const counter64 ticks{0, 12345};  // 123.45 s
        // Stored as the library holds 64-bit values, then marked with the type the unit sent.
        netsnmp_variable_list* var =
            snmp_pdu_add_variable(response, name, std::size(name), ASN_COUNTER64, &ticks, sizeof ticks);
        var->type = ASN_INTEGER64;
        return response;
    });
    UnitPoller poller("127.0.0.1:1", catalogue, Settings());
    const int64_t before = std::time(nullptr);
    const int64_t start = poller.StartTime(asker);
    EXPECT_GE(start, before - 123);
    EXPECT_LE(start, std::time(nullptr) - 123);
}

TEST(SnmpRequest, NoResponseHandedInIsATimeout) {
    SnmpRequest request({kUpTimeOid, kEnterpriseRoot}, kSnmpGet, "127.0.0.1", nullptr);
    EXPECT_TRUE(request.Failed());
    EXPECT_EQ(request.Status(), kSnmpStatusTimeout);
    EXPECT_EQ(request.IntValues(), (std::vector<int32_t>{-1, -1}));
}

}  // namespace
}  // namespace kestal
