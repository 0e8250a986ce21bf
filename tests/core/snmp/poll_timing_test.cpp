// What the table's requests put on the wire: each unit's own timing (the wait between its tries and how
// many there are), and the single probe of a unit that stayed silent for three polls, which no poll
// waits for. Units here are plain UDP sockets on 127.0.0.1 that count what arrives and when.
#include <gtest/gtest.h>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "catalogue/board_type.h"
#include "snmp/snmp_message.h"
#include "snmp/unit_table.h"
#include "support/loopback_socket.h"

namespace kestal {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::LoopbackSocket;

// One datagram that reached a socket.
struct Arrival {
    size_t socket;  // position among the sockets watched
    Clock::time_point at;
    long requestId = 0;
    int command = 0;
    std::string firstOid;  // ".1.3.6..." of its first binding
    sockaddr_in from{};
};

// Records, on a thread of its own, every datagram that reaches the sockets while it lives.
class WireRecorder {
public:
    explicit WireRecorder(std::vector<const LoopbackSocket*> sockets) : sockets_(std::move(sockets)) {
        thread_ = std::thread([this] { Listen(); });
    }
    ~WireRecorder() { Stop(); }
    // The arrivals so far, in order.
    std::vector<Arrival> Arrivals() {
        std::lock_guard lock(mutex_);
        return arrivals_;
    }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

private:
    void Listen() {
        std::vector<pollfd> waits;
        for (const LoopbackSocket* socket : sockets_) waits.push_back({socket->fd(), POLLIN, 0});
        while (!stop_) {
            if (::poll(waits.data(), waits.size(), 20) <= 0) continue;
            const Clock::time_point now = Clock::now();
            for (size_t i = 0; i < waits.size(); ++i) {
                if (!(waits[i].revents & POLLIN)) continue;
                unsigned char buffer[4096];
                Arrival arrival;
                arrival.socket = i;
                arrival.at = now;
                socklen_t length = sizeof arrival.from;
                const ssize_t got = ::recvfrom(waits[i].fd, buffer, sizeof buffer, 0,
                                               reinterpret_cast<sockaddr*>(&arrival.from), &length);
                if (got <= 0) continue;
                if (snmp_pdu* pdu = DecodeMessage(buffer, static_cast<size_t>(got))) {
                    arrival.requestId = pdu->reqid;
                    arrival.command = pdu->command;
                    if (pdu->variables)
                        for (size_t k = 0; k < pdu->variables->name_length; ++k)
                            arrival.firstOid += "." + std::to_string(pdu->variables->name[k]);
                    snmp_free_pdu(pdu);
                }
                std::lock_guard lock(mutex_);
                arrivals_.push_back(arrival);
            }
        }
    }

    std::vector<const LoopbackSocket*> sockets_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<Arrival> arrivals_;
    std::thread thread_;
};

std::vector<Arrival> At(const std::vector<Arrival>& arrivals, size_t socket) {
    std::vector<Arrival> at;
    for (const Arrival& arrival : arrivals)
        if (arrival.socket == socket) at.push_back(arrival);
    return at;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The station's timing: a unit asked with it waits a second per try and tries twice.
SnmpSettings Station(int concurrentUnits, std::chrono::milliseconds timeout = 1000ms, int retries = 1) {
    SnmpSettings settings;
    settings.community = "public";
    settings.timeout = timeout;
    settings.retries = retries;
    settings.concurrentUnits = concurrentUnits;
    return settings;
}

const board_type::Catalogue kNoTypes;

// Each unit's wait and tries reach the wire, on the engine and one after the other. Before, every unit
// was asked with the station's: here two tries a second apart for both.
TEST(PollTiming, EachUnitsTimeoutAndRetriesReachTheWire) {
    for (const int concurrent : {64, 1}) {
        SCOPED_TRACE(concurrent);
        LoopbackSocket quick("127.0.0.1"), patient("127.0.0.1");
        ASSERT_NE(quick.port(), 0);
        ASSERT_NE(patient.port(), 0);
        UnitTable table({{1, quick.Endpoint()}, {2, patient.Endpoint()}}, kNoTypes, Station(concurrent), {},
                        {{1, SnmpTiming{150ms, 2}}, {2, SnmpTiming{300ms, 0}}});
        EXPECT_EQ(table.Timing(1), (SnmpTiming{150ms, 2}));
        WireRecorder wire({&quick, &patient});
        table.Poll({});
        wire.Stop();
        const std::vector<Arrival> arrivals = wire.Arrivals();

        const std::vector<Arrival> tries = At(arrivals, 0);
        ASSERT_EQ(tries.size(), 3u) << "one try and two retries";
        for (size_t i = 1; i < tries.size(); ++i) {
            EXPECT_EQ(tries[i].requestId, tries[0].requestId) << "a retry sends the request again";
            // The unit's 150 ms, not the station's second (the recorder wakes up to 20 ms late).
            const double gap = Ms(tries[i].at - tries[i - 1].at);
            EXPECT_GE(gap, 140) << "try " << i;
            EXPECT_LE(gap, 700) << "try " << i;
        }
        EXPECT_EQ(At(arrivals, 1).size(), 1u) << "no retry";
        EXPECT_EQ(table.SilentIds(), (std::vector<int>{1, 2}));
        EXPECT_EQ(table.TakeCounts(), (SnmpCounts{2, 2, 2}));
        EXPECT_EQ(table.TakeCounts(), SnmpCounts{});
    }
}

// The answer to a request, under its id, with the value asked for (an up time of 1000 ticks).
std::string UpTimeAnswer(long requestId) {
    snmp_pdu* answer = snmp_pdu_create(SNMP_MSG_RESPONSE);
    answer->reqid = requestId;
    oid name[MAX_OID_LEN];
    size_t length = MAX_OID_LEN;
    snmp_parse_oid(kUpTimeOid, name, &length);
    const long ticks = 1000;
    snmp_pdu_add_variable(answer, name, length, ASN_TIMETICKS, &ticks, sizeof ticks);
    const std::string bytes = EncodeRequest(*answer, "public");
    snmp_free_pdu(answer);
    return bytes;
}

// A unit silent for three polls in a row gets one probe per poll, a GET of its up time sent once, and
// the poll does not wait for it; once the probe is answered the unit is asked in full again. Before,
// every poll waited out the unit's whole timeout window (two tries of 300 ms) again.
TEST(PollTiming, AUnitSilentForThreePollsGetsOneProbeThatNoPollWaitsFor) {
    for (const int concurrent : {64, 1}) {
        SCOPED_TRACE(concurrent);
        LoopbackSocket unit("127.0.0.1");
        ASSERT_NE(unit.port(), 0);
        UnitTable table({{7, unit.Endpoint()}}, kNoTypes, Station(concurrent, 300ms, 1));
        WireRecorder wire({&unit});
        for (int poll = 1; poll <= 3; ++poll) {
            const Clock::time_point began = Clock::now();
            table.Poll({});
            EXPECT_GE(Ms(Clock::now() - began), 590) << "poll " << poll << " waits for the unit";
            EXPECT_EQ(table.SilentIds(), std::vector<int>{7});
            EXPECT_TRUE(table.ProbedIds().empty());
        }
        EXPECT_EQ(table.Find(7)->SilentPolls(), 3);
        table.TakeCounts();
        const size_t before = wire.Arrivals().size();
        EXPECT_EQ(before, 6u) << "three polls of two tries";

        const Clock::time_point began = Clock::now();
        const PollResult readings = table.Poll({});
        // Half a try's wait at most: the poll ended with its probe on the way, nothing timed out.
        EXPECT_LT(Ms(Clock::now() - began), 300) << "the probe's timeout is not waited for";
        EXPECT_TRUE(readings.empty());
        EXPECT_EQ(table.SilentIds(), std::vector<int>{7});
        EXPECT_EQ(table.ProbedIds(), std::vector<int>{7});
        EXPECT_EQ(table.TakeCounts(), (SnmpCounts{1, 0, 0}));
        // The probe's one datagram, seen by the recorder (it looks every 20 ms).
        for (int look = 0; look < 100 && wire.Arrivals().size() == before; ++look) std::this_thread::sleep_for(5ms);
        std::vector<Arrival> arrivals = wire.Arrivals();
        ASSERT_EQ(arrivals.size(), before + 1) << "one probe, no retry";
        const Arrival probe = arrivals.back();
        EXPECT_EQ(probe.command, SNMP_MSG_GET);
        EXPECT_EQ(probe.firstOid, kUpTimeOid);

        // The probe is answered after the poll ended: the next poll asks the unit in full at its start.
        const std::string answer = UpTimeAnswer(probe.requestId);
        ::sendto(unit.fd(), answer.data(), answer.size(), 0, reinterpret_cast<const sockaddr*>(&probe.from),
                 sizeof probe.from);
        std::this_thread::sleep_for(20ms);  // the answer crosses the loopback
        table.Poll({});
        EXPECT_TRUE(table.ProbedIds().empty());
        wire.Stop();
        arrivals = wire.Arrivals();
        ASSERT_EQ(arrivals.size(), before + 3) << "the probe alone, then the full poll's two tries";
        EXPECT_EQ(arrivals[before + 1].command, SNMP_MSG_GETNEXT) << "the model question of a full poll";
        EXPECT_EQ(table.Find(7)->SilentPolls(), 1);
    }
}

// A new timing or community saved for a unit that stays silent is tried in full at the next poll.
TEST(PollTiming, ANewTimingOrCommunityEndsTheProbing) {
    LoopbackSocket unit("127.0.0.1");
    ASSERT_NE(unit.port(), 0);
    UnitTable table({{7, unit.Endpoint()}}, kNoTypes, Station(64, 50ms, 0));
    for (const auto& change : std::vector<std::function<void()>>{
             [&] { table.SetTiming(7, SnmpTiming{60ms, 0}); }, [&] { table.SetCommunity(7, "other"); }}) {
        for (int poll = 0; poll < 4; ++poll) table.Poll({});
        EXPECT_EQ(table.ProbedIds(), std::vector<int>{7});
        change();
        EXPECT_FALSE(table.Find(7)->LongSilent());
        table.Poll({});
        EXPECT_TRUE(table.ProbedIds().empty());
    }
}

}  // namespace
}  // namespace kestal
