// The blocking exchange with one unit: its tries, and what it refuses without traffic.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <chrono>

#include "snmp/snmp_asker.h"
#include "snmp/snmp_request.h"
#include "snmp/snmp_settings_file.h"
#include "support/loopback_socket.h"
#include "support/unitsim_process.h"

namespace kestal {
namespace {

using namespace std::chrono_literals;

// A UDP socket on a free loopback port that never answers and counts what reaches it.
class SilentEndpoint {
public:
    std::string Address() const { return socket_.Endpoint(); }
    bool Bound() const { return socket_.port() != 0; }

    // Datagrams that arrived, waiting at most `quiet` for each further one.
    int Received(std::chrono::milliseconds quiet = 200ms) {
        int count = 0;
        char buffer[2048];
        pollfd pfd{socket_.fd(), POLLIN, 0};
        while (count < 100 && ::poll(&pfd, 1, static_cast<int>(quiet.count())) > 0) {
            if (::recv(socket_.fd(), buffer, sizeof buffer, 0) < 0) break;
            ++count;
        }
        return count;
    }

private:
    testing::LoopbackSocket socket_;
};

const std::vector<std::string> kThreeOids = {".1.3.6.1.4.1.32109.7.4.3.5.0",
                                             ".1.3.6.1.4.1.32109.7.4.3.6.0",
                                             ".1.3.6.1.2.1.1.3.0"};

TEST(SnmpRequest, SilentUnitTimesOutAfterFourTriesOfHalfASecond) {
    SilentEndpoint unit;
    ASSERT_TRUE(unit.Bound());
    const auto request = BlockingAsker().Ask(kThreeOids, kSnmpGet, unit.Address(), "public", kSnmpTimeout, kSnmpRetries);
    EXPECT_TRUE(request->Failed());
    EXPECT_EQ(request->Status(), kSnmpStatusTimeout);
    EXPECT_FALSE(request->HasResponse());
    EXPECT_EQ(request->IntValues(), (std::vector<int32_t>{-1, -1, -1}));
    EXPECT_EQ(unit.Received(), 4);  // the request and three retries
}

TEST(SnmpRequest, UnparsableOidFailsWithoutTraffic) {
    SilentEndpoint unit;
    ASSERT_TRUE(unit.Bound());
    const auto request = BlockingAsker().Ask({".1.3.6.1", "abcdef", ".1.3"}, kSnmpGet, unit.Address(), "public", 50ms, 0);
    EXPECT_TRUE(request->Failed());
    EXPECT_EQ(request->Status(), kSnmpStatusError);  // it reported success before
    EXPECT_FALSE(request->HasResponse());
    EXPECT_EQ(request->IntValues(), (std::vector<int32_t>{-1, -1, -1}));
    EXPECT_EQ(unit.Received(), 0);
}

// An address is a unit's IPv4 address, with a port at most; nothing else reaches the library.
TEST(SnmpRequest, RefusesAddressesThatAreNotPlainIpv4) {
    for (const char* address : {"localhost", "unix:/tmp/kestal-test", "tcp:127.0.0.1:161", "1.2.3",
                                "127.0.0.1:0", "127.0.0.1:65536", "127.0.0.1:", "127.0.0.1:16x",
                                " 127.0.0.1", "127.0.0.1 ", ""}) {
        const auto request = BlockingAsker().Ask(kThreeOids, kSnmpGet, address, "public", 50ms, 0);
        EXPECT_TRUE(request->Failed()) << address;
        EXPECT_EQ(request->Status(), kSnmpStatusError) << address;
        EXPECT_EQ(request->IntValues(), (std::vector<int32_t>{-1, -1, -1})) << address;
    }
}

// Each OID is parsed with the full buffer, whatever the length of the one before.
TEST(SnmpRequest, OidsOfDifferentLengthsAreAllSent) {
    const std::string address = testing::LoopbackAddress(0);
    testing::UnitSimProcess sim("[unit " + address + "]\nmodel = 7\nuptime = 4242 frozen\n"
                                "board 3 = MUX-16\nparam 3 .5.1.1.1.1.1.1.0 = 77\n");
    ASSERT_TRUE(sim.ready()) << sim.error();
    const auto request =
        BlockingAsker().Ask({".1.3.6.1.2.1.1.3.0", ".1.3.6.1.4.1.32109.7.4.3.5.1.1.1.1.1.1.0", ".1.3.6.1.2.1.1.3.0"},
                            kSnmpGet, address + ":" + std::to_string(sim.port()), "public", kSnmpTimeout, kSnmpRetries);
    EXPECT_FALSE(request->Failed());
    EXPECT_EQ(request->IntValues(), (std::vector<int32_t>{4242, 77, 4242}));
}

}  // namespace
}  // namespace kestal
