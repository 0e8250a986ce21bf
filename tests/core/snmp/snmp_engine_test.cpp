// The engine that asks many units at once, against the one-after-another order on the same network.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <algorithm>
#include <functional>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <map>
#include <stdexcept>
#include <thread>

#include "catalogue/board_type.h"
#include "snmp/snmp_engine.h"
#include "snmp/snmp_message.h"
#include "snmp/snmp_request.h"
#include "snmp/unit_table.h"
#include "support/log_capture.h"
#include "support/loopback_socket.h"
#include "support/temp_folder.h"
#include "support/unitsim_process.h"

namespace kestal {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackAddress;
using testing::LoopbackSocket;
using testing::UnitSimProcess;

board_type::Catalogue Catalogue() {
    const std::string param = R"({"oid": ".5.0", "name": "a", "label": "a", "fun": "", "source_type": "GAUGE",
                                  "unit": "", "rule": 10})";
    std::string optics;
    for (int i = 0; i < 10; ++i)
        optics += std::string(i ? "," : "") + R"({"oid": "", "name": "m)" + std::to_string(i) +
                  R"(", "label": "m", "fun": "", "source_type": "GAUGE", "unit": "", "rule": null})";
    testing::TempFolder tmp;
    testing::WriteFileBytes(tmp / "boards.json",
                            R"([{"name": "Mux", "index": 2, "sfp": false, "board_names": ["MUX-16"], "params": [)" +
                                param + R"(]}, {"name": "Optics", "index": 3, "sfp": true, "board_names": ["OPT-2"],
                                "params": [)" + optics + "]}]");
    board_type::CatalogueFile file = board_type::ReadBoardsFile(tmp / "boards.json");
    EXPECT_EQ(file.error, "");
    return file.types;
}

constexpr int kUnits = 12;

// Alive, silent, slow and faulty units, each with a parameter board and a module board.
std::string Network() {
    const char* behaviour[kUnits] = {
        "",
        "",
        "slot_status = no",
        "delay_ms = 40",
        "silent = yes",
        "silent = after 3",       // answers the discovery (model, boards, names), then nothing
        "silent = until after 2",  // off at first, then back
        "error_status = 5\nerror_oid = .1.3.6.1.4.1.32109.7.4.3.5.0",
        "truncate_oids = 9",
        "drop_bindings = 1",
        "huge_strings = 2000\nuptime = absent",
        "extra_bindings = 2",
    };
    std::string config;
    for (int i = 0; i < kUnits; ++i) {
        config += "[unit " + LoopbackAddress(i) + "]\nmodel = 7\ncommunity = public\nuptime = " +
                  std::to_string(100000 * (i + 1)) + " frozen\n" + behaviour[i] + "\n" +
                  "board 3 = MUX-16\nparam 3 .5.0 = " + std::to_string(30 + i) + "\n" +
                  "board 9 = OPT-2\nmodule 9 1 = temp=" + std::to_string(20 + i) + "\n";
    }
    return config;
}

// Everything a table gives back and logs over a discovery and two polls, with each unit's endpoint in
// the log lines replaced by its number (each run has its own simulator on its own port).
struct Outcome {
    std::map<int, BoardList> boards;  // by unit id, as discovered
    std::map<int, int64_t> starts;    // seconds before the question, 0 when not known (up times are frozen)
    PollResult first;
    std::vector<int> firstSilent;
    std::map<int, BoardList> later;
    PollResult second;
    std::vector<int> changed;
    std::map<int, std::vector<testing::LogLine>> lines;  // per unit, in order
};

Outcome Observe(const board_type::Catalogue& catalogue, int concurrentUnits) {
    UnitSimProcess sim(Network());
    EXPECT_TRUE(sim.ready()) << sim.error();
    std::vector<UnitAddress> units;
    std::map<std::string, int> number;
    for (int i = 0; i < kUnits; ++i) {
        const std::string endpoint = LoopbackAddress(i) + ":" + std::to_string(sim.port());
        number[endpoint] = i;
        units.push_back({50 - 3 * i, endpoint});  // ids in the opposite order of the addresses
    }
    SnmpSettings settings;
    settings.community = "public";
    settings.timeout = 200ms;
    settings.retries = 1;
    settings.concurrentUnits = concurrentUnits;

    Outcome outcome;
    testing::LogCapture log;
    UnitTable table(units, catalogue, settings);
    table.Discover();
    for (const auto& [id, poller] : table.Pollers()) outcome.boards[id] = poller.Boards();
    const int64_t asked = std::time(nullptr);
    for (const auto& [id, start] : table.StartTimes()) outcome.starts[id] = start == 0 ? 0 : asked - start;
    outcome.first = table.Poll({});  // every board
    outcome.firstSilent = table.SilentIds();
    outcome.later = table.FetchNewBoards();
    outcome.second = table.Poll({});
    outcome.changed = table.ChangedIds();
    for (testing::LogLine line : log.Lines()) {
        const size_t blank = line.message.find(' ');
        auto unit = number.find(line.message.substr(0, blank));
        if (unit == number.end()) {
            ADD_FAILURE() << "a line of no unit: " << line;
            continue;
        }
        line.message.replace(0, blank, "unit" + std::to_string(unit->second));
        outcome.lines[unit->second].push_back(line);
    }
    return outcome;
}

TEST(SnmpEngine, ManyUnitsAtOnceAskAndAnswerAsOneAfterTheOther) {
    const board_type::Catalogue catalogue = Catalogue();
    const Outcome sequential = Observe(catalogue, 1);
    // The network is what the test means it to be: boards found, silent units silent, faults seen.
    ASSERT_EQ(sequential.boards.size(), size_t{kUnits});
    EXPECT_EQ(sequential.boards.at(50).size(), 2u);  // unit 0
    EXPECT_EQ(sequential.first.count(50 - 3 * 4), 0u);  // unit 4 never answers
    EXPECT_EQ(sequential.first.at(50).at(3), (BoardReadings{3.0}));
    EXPECT_FALSE(sequential.firstSilent.empty());
    EXPECT_FALSE(sequential.lines.at(7).empty());
    for (const int bound : {3, 64}) {
        const Outcome engine = Observe(catalogue, bound);
        EXPECT_EQ(engine.boards, sequential.boards) << bound;
        ASSERT_EQ(engine.starts.size(), sequential.starts.size()) << bound;
        for (const auto& [id, start] : sequential.starts) {
            ASSERT_EQ(engine.starts.count(id), 1u) << bound << " " << id;
            EXPECT_EQ(engine.starts.at(id) == 0, start == 0) << bound << " " << id;
            EXPECT_NEAR(engine.starts.at(id), start, 2) << bound << " " << id;
        }
        EXPECT_EQ(engine.first, sequential.first) << bound;
        EXPECT_EQ(engine.firstSilent, sequential.firstSilent) << bound;
        EXPECT_EQ(engine.later, sequential.later) << bound;
        EXPECT_EQ(engine.second, sequential.second) << bound;
        EXPECT_EQ(engine.changed, sequential.changed) << bound;
        EXPECT_EQ(engine.lines, sequential.lines) << bound;
    }
}

int OpenDescriptors() {
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir)) ++count;
        ::closedir(dir);
    }
    return count;
}

// However many units wait at once, the descriptors in use stay within the bound.
TEST(SnmpEngine, DescriptorsStayWithinTheBound) {
    std::string config;
    for (int i = 0; i < 40; ++i) config += "[unit " + LoopbackAddress(i) + "]\nsilent = yes\n";
    UnitSimProcess sim(config);
    ASSERT_TRUE(sim.ready()) << sim.error();
    const int before = OpenDescriptors();
    int most = 0;
    std::atomic<int> timedOut = 0;
    SnmpEngine engine(8);
    engine.Run(40, [&](size_t i, SnmpAsker& asker) {
        most = std::max(most, OpenDescriptors());
        const auto request = asker.Ask({kEnterpriseRoot}, kSnmpGetNext,
                                       LoopbackAddress(static_cast<int>(i)) + ":" + std::to_string(sim.port()),
                                       "public", 50ms, 0);
        timedOut += request->Status() == kSnmpStatusTimeout;
    });
    EXPECT_EQ(timedOut, 40);
    EXPECT_LE(most - before, 8);
}

// The answer to `request` with one INTEGER binding, under the request id given.
std::string Answer(const snmp_pdu& request, long requestId, long value) {
    snmp_pdu* answer = snmp_pdu_create(SNMP_MSG_RESPONSE);
    answer->reqid = requestId;
    snmp_pdu_add_variable(answer, request.variables->name, request.variables->name_length, ASN_INTEGER,
                          &value, sizeof value);
    const std::string bytes = EncodeRequest(*answer, "public");
    snmp_free_pdu(answer);
    return bytes;
}

// The sockets take datagrams from anyone: an answer counts only from the address and port the request
// went to, and only under the request's id, in the engine and in the blocking exchange alike. Before,
// the blocking exchange took the first answer under the right id from whoever sent it.
TEST(SnmpEngine, AnAnswerCountsOnlyFromTheUnitAskedUnderItsRequestId) {
    const std::string oid = ".1.3.6.1.4.1.32109.7.4.3.5.0";
    using Ask = std::function<std::vector<int32_t>(const std::string& endpoint)>;
    const std::pair<const char*, Ask> askers[] = {
        {"engine",
         [&](const std::string& endpoint) {
             std::vector<int32_t> values;
             SnmpEngine(4).Run(1, [&](size_t, SnmpAsker& asker) {
                 values = asker.Ask({oid}, kSnmpGet, endpoint, "public", 1000ms, 0)->IntValues();
             });
             return values;
         }},
        {"blocking",
         [&](const std::string& endpoint) {
             return BlockingAsker().Ask({oid}, kSnmpGet, endpoint, "public", 1000ms, 0)->IntValues();
         }},
    };
    for (const auto& [name, ask] : askers) {
        SCOPED_TRACE(name);
        LoopbackSocket unit("127.0.0.1");
        LoopbackSocket otherPort("127.0.0.1");
        LoopbackSocket otherAddress("127.0.0.2");
        ASSERT_NE(unit.port(), 0);
        ASSERT_NE(otherPort.port(), 0);
        ASSERT_NE(otherAddress.port(), 0);
        std::thread agent([&] {
            pollfd wait{unit.fd(), POLLIN, 0};
            if (::poll(&wait, 1, 2000) != 1) return;
            unsigned char buffer[2048];
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t got =
                ::recvfrom(unit.fd(), buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
            snmp_pdu* request = got > 0 ? DecodeMessage(buffer, static_cast<size_t>(got)) : nullptr;
            if (!request) return;
            const auto send = [&](const LoopbackSocket& socket, const std::string& bytes) {
                ::sendto(socket.fd(), bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLength);
            };
            send(otherPort, Answer(*request, request->reqid, 555));     // right id, the unit's address, another port
            send(otherAddress, Answer(*request, request->reqid, 666));  // right id, another address
            send(unit, Answer(*request, request->reqid + 1, 777));      // right sender, wrong id
            send(unit, Answer(*request, request->reqid, 42));
            snmp_free_pdu(request);
        });
        const std::vector<int32_t> values = ask(unit.Endpoint());
        agent.join();
        EXPECT_EQ(values, std::vector<int32_t>{42});
    }
}

// A job's request through the asker it is handed sets the job aside: a job started after one that waits
// out a silent unit is asked, answered and ended meanwhile.
TEST(SnmpEngine, AJobWaitingForASilentUnitHoldsUpNoOtherJob) {
    UnitSimProcess sim("[unit " + LoopbackAddress(0) + "]\nmodel = 7\ncommunity = public\n");
    ASSERT_TRUE(sim.ready()) << sim.error();
    LoopbackSocket silent("127.0.0.1");
    ASSERT_NE(silent.port(), 0);
    const std::string units[] = {silent.Endpoint(), LoopbackAddress(0) + ":" + std::to_string(sim.port())};
    std::vector<int> statuses(2, -1);
    std::vector<size_t> ended;
    SnmpEngine(2).Run(2, [&](size_t i, SnmpAsker& asker) {
        statuses[i] = asker.Ask({kEnterpriseRoot}, kSnmpGetNext, units[i], "public", 1500ms, 0)->Status();
        ended.push_back(i);
    });
    EXPECT_EQ(statuses, (std::vector<int>{kSnmpStatusTimeout, kSnmpStatusSuccess}));
    EXPECT_EQ(ended, (std::vector<size_t>{1, 0}));
}

TEST(SnmpEngine, AFailingJobIsReportedAfterTheOthersEnded) {
    std::vector<int> ran(10, 0);
    SnmpEngine engine(4);
    EXPECT_THROW(engine.Run(10,
                            [&](size_t i, SnmpAsker& asker) {
                                ++ran[i];
                                if (i == 2) throw std::runtime_error("job 2");
                                // A refused address: answered at once, without traffic.
                                asker.Ask({kEnterpriseRoot}, kSnmpGetNext, "no address", "public", 50ms, 0);
                            }),
                 std::runtime_error);
    EXPECT_EQ(std::count(ran.begin(), ran.begin() + 3, 1), 3);
    EXPECT_EQ(std::count(ran.begin() + 3, ran.end(), 0), 7);  // nothing started after the failure
}

// The requests unitsim has received so far.
uint64_t Received(UnitSimProcess& sim) { return std::strtoull(sim.Counters().c_str(), nullptr, 10); }

// Before, a silent unit cost a timeout per question: one per board read, then the board search and the
// start time again, all in the same poll.
TEST(SnmpEngine, AUnitThatTimedOutIsNotAskedAgainInTheSameCycle) {
    const board_type::Catalogue catalogue = Catalogue();
    for (const int concurrentUnits : {1, 8}) {
        UnitSimProcess sim("[unit " + LoopbackAddress(0) +
                           "]\nmodel = 7\ncommunity = public\nsilent = signal 1\nboard 3 = MUX-16\n"
                           "param 3 .5.0 = 12\nboard 9 = OPT-2\nboard 11 = MUX-16\n");
        ASSERT_TRUE(sim.ready()) << sim.error();
        SnmpSettings settings;
        settings.community = "public";
        settings.timeout = 100ms;
        settings.retries = 2;  // a request that times out is sent three times
        settings.concurrentUnits = concurrentUnits;
        UnitTable table({{4, LoopbackAddress(0) + ":" + std::to_string(sim.port())}}, catalogue, settings);
        table.Discover();
        ASSERT_EQ(table.Find(4)->Boards().size(), 3u);
        ASSERT_TRUE(sim.Signal());

        testing::LogCapture log;
        uint64_t before = Received(sim);
        const PollResult result = table.Poll({});
        EXPECT_EQ(result, (PollResult{{4, {{3, {-0.1}}, {9, BoardReadings(10, 0.0)}, {11, {-0.1}}}}}))
            << concurrentUnits;
        EXPECT_EQ(table.FetchNewBoards(), (std::map<int, BoardList>{}));
        EXPECT_EQ(table.StartTimes(), (std::map<int, int64_t>{{4, 0}}));
        EXPECT_EQ(Received(sim) - before, 3u) << concurrentUnits;  // the first read and its two retries
        // The log tells each question's failure, as when each was asked.
        const std::string unit = LoopbackAddress(0) + ":" + std::to_string(sim.port());
        EXPECT_EQ(log.Messages(boost::log::trivial::warning),
                  (std::vector<std::string>{unit + " SFP get ERROR", unit + " SFP get ERROR",
                                            unit + " boards get ERROR 2 "}))
            << concurrentUnits;

        before = Received(sim);
        table.Poll({{4, {9, 11}}});  // a new poll asks again
        EXPECT_EQ(Received(sim) - before, 3u) << concurrentUnits;
        before = Received(sim);
        EXPECT_EQ(table.ReadBoard(4, 11), std::nullopt);  // so does a question of the dialog: no answer
        EXPECT_EQ(Received(sim) - before, 3u) << concurrentUnits;
    }
}

// A unit that did not answer last time is started before the others: its timeout window passes while
// they are asked, instead of beginning when a place frees up near the end of the poll. Two places;
// two slow units and one silent unit of the highest id. Asked in id order, the silent unit could not
// be asked before both slow units had sent their first request.
TEST(SnmpEngine, AUnitSilentLastTimeIsStartedFirst) {
    const board_type::Catalogue catalogue = Catalogue();
    constexpr int kSlowMs = 600;  // each answer of the slow units: no unit can ask twice sooner
    std::string config;
    for (int i = 0; i < 2; ++i)
        config += "[unit " + LoopbackAddress(i) + "]\nmodel = 7\ncommunity = public\ndelay_ms = " +
                  std::to_string(kSlowMs) + "\nboard 3 = MUX-16\nparam 3 .5.0 = 12\n";
    UnitSimProcess sim(config);
    ASSERT_TRUE(sim.ready()) << sim.error();
    LoopbackSocket silent("127.0.0.1");
    ASSERT_NE(silent.port(), 0);
    SnmpSettings settings;
    settings.community = "public";
    settings.timeout = 1000ms;
    settings.retries = 0;
    settings.concurrentUnits = 2;
    const auto slow = [&](int i) { return LoopbackAddress(i) + ":" + std::to_string(sim.port()); };
    UnitTable table({{1, slow(0)}, {2, slow(1)}, {3, silent.Endpoint()}}, catalogue,
                    settings);
    table.Discover();
    ASSERT_EQ(table.Find(1)->Boards(), (BoardList{{3, &catalogue[0]}}));
    ASSERT_EQ(table.Find(2)->Boards(), (BoardList{{3, &catalogue[0]}}));
    ASSERT_TRUE(table.Find(3)->ModelUnknown());
    unsigned char buffer[2048];
    while (::recv(silent.fd(), buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }  // what the discovery asked it

    const uint64_t before = Received(sim);
    std::atomic<int64_t> slowRequestsFirst = -1;  // requests of the slow units when the silent one is asked
    std::thread watch([&] {
        pollfd wait{silent.fd(), POLLIN, 0};
        if (::poll(&wait, 1, 5000) == 1) slowRequestsFirst = static_cast<int64_t>(Received(sim) - before);
    });
    const PollResult result = table.Poll({});
    watch.join();
    EXPECT_EQ(result, (PollResult{{1, {{3, {1.2}}}}, {2, {{3, {1.2}}}}}));  // the rule divides by ten
    EXPECT_EQ(table.SilentIds(), std::vector<int>{3});
    EXPECT_GE(slowRequestsFirst, 0) << "the silent unit was not asked";
    EXPECT_LE(slowRequestsFirst, 1);
}

}  // namespace
}  // namespace kestal
