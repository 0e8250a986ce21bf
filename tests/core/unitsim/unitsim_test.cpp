// unitsim checked from outside with the Net-SNMP command-line tools over loopback.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "support/unitsim_process.h"

namespace kestal::testing {
namespace {

// The 7 is the model that UnitConfig writes, so the two must change together. A slot and an object
// number follow: kBase + ".3.5.0" is object 5 of the board in slot 3.
const std::string kBase = ".1.3.6.1.4.1.32109.7.4";

// Runs one of the tools against addr:port and returns what it printed (stdout and stderr).
std::string Tool(const std::string& tool, const std::string& community, const std::string& address, int port,
                 const std::string& oids, const std::string& options = "-t 1 -r 0") {
    // The line goes through a shell unquoted, so one `oids` string can carry several names
    // separated by spaces, and no argument may hold characters special to the shell. -On prints
    // names as numbers, the form the expectations search for. 2>&1 brings in the tool's "Timeout"
    // message, which the tests of silence look for.
    std::string command = tool + " -v2c -On -c " + community + " " + options + " " + address + ":" +
                          std::to_string(port) + " " + oids + " 2>&1";
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    // An empty result makes every search for an expected text fail, so a tool that could not be
    // started is not taken for a good answer.
    if (!pipe) return out;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    ::pclose(pipe);
    return out;
}

// The default -r 0 forbids retries, so one call sends one request. The tests that count requests,
// or configure a change after a number of them, rely on this.
std::string Get(const std::string& address, int port, const std::string& oids, const std::string& options = "-t 1 -r 0") {
    return Tool("snmpget", "public", address, port, oids, options);
}

std::string GetNext(const std::string& address, int port, const std::string& oids) {
    return Tool("snmpgetnext", "public", address, port, oids);
}

// The bytes of a "Hex-STRING: 00 1A ..." answer (printed with -Ox).
std::vector<uint8_t> HexBytes(const std::string& answer) {
    // Stays empty when the answer holds no hex string; the callers' size checks then fail before a
    // byte is read.
    std::vector<uint8_t> bytes;
    size_t at = answer.find("Hex-STRING:");
    if (at == std::string::npos) return bytes;
    // 11 is the length of "Hex-STRING:". Reading by words also passes over the line breaks of a
    // long dump. A word that does not start as a hex number makes stoul throw, so the answer
    // should hold one binding only.
    std::istringstream in(answer.substr(at + 11));
    for (std::string word; in >> word;) bytes.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
    return bytes;
}

// The closing newline ends the last body line, so the results for several units can be joined into
// one configuration.
std::string UnitConfig(const std::string& address, const std::string& body) {
    return "[unit " + address + "]\nmodel = 7\ncommunity = public\n" + body + "\n";
}

TEST(UnitSim, GetAnswersConfiguredValuesAndNoSuchObjectForTheRest) {
    const std::string addr = LoopbackAddress(0);
    // "frozen" holds the uptime at its configured value, so it can be compared exactly. 4000000000
    // is above 2147483647, the largest signed 32-bit value, and so checks that the u: form is sent
    // unsigned.
    UnitSimProcess sim(UnitConfig(addr,
                                  "uptime = 360000 frozen\n"
                                  "board 3 = MUX-16\n"
                                  "param 3 .5.0 = 42\n"
                                  "param 3 .6.0 = u:4000000000\n"));
    ASSERT_TRUE(sim.ready()) << sim.error();

    // All five objects go in one request: the unconfigured .3.9.0 must be marked in its own
    // binding without spoiling the other four.
    std::string out = Get(addr, sim.port(),
                          ".1.3.6.1.2.1.1.3.0 " + kBase + ".3.5.0 " + kBase + ".3.6.0 " + kBase + ".3.2.0 " + kBase + ".3.9.0");
    EXPECT_NE(out.find(".1.3.6.1.2.1.1.3.0 = Timeticks: (360000)"), std::string::npos) << out;
    EXPECT_NE(out.find(kBase + ".3.5.0 = INTEGER: 42"), std::string::npos) << out;
    EXPECT_NE(out.find(kBase + ".3.6.0 = Gauge32: 4000000000"), std::string::npos) << out;
    EXPECT_NE(out.find(kBase + ".3.2.0 = STRING: \"MUX-16\""), std::string::npos) << out;
    EXPECT_NE(out.find(kBase + ".3.9.0 = No Such Object"), std::string::npos) << out;
}

TEST(UnitSim, GetNextFindsModelAndBoardNames) {
    const std::string addr = LoopbackAddress(0);
    UnitSimProcess sim(UnitConfig(addr, "board 3 = MUX-16\nboard 7 = OPT-2\n"));
    ASSERT_TRUE(sim.ready()) << sim.error();

    // Model discovery: the first object after the enterprise root carries the model as 8th number.
    EXPECT_NE(GetNext(addr, sim.port(), ".1.3.6.1.4.1.32109").find(".1.3.6.1.4.1.32109.7.1.0 = STRING"),
              std::string::npos);
    // Board fetch: base.s.1.0 is followed by the board's name in an occupied slot, and by the next slot
    // in an empty one.
    std::string out = GetNext(addr, sim.port(), kBase + ".3.1.0 " + kBase + ".4.1.0 " + kBase + ".7.1.0");
    EXPECT_NE(out.find(kBase + ".3.2.0 = STRING: \"MUX-16\""), std::string::npos) << out;
    // Slots 4 and 5 are both empty. An empty slot still has its object 1, with the value 0, but no
    // object 2, so the step from .4.1.0 lands on .5.1.0.
    EXPECT_NE(out.find(kBase + ".5.1.0 = INTEGER: 0"), std::string::npos) << out;
    EXPECT_NE(out.find(kBase + ".7.2.0 = STRING: \"OPT-2\""), std::string::npos) << out;
    // Past the last object: endOfMibView.
    EXPECT_NE(GetNext(addr, sim.port(), ".1.3.6.1.4.1.32110").find("No more variables left"), std::string::npos);
}

TEST(UnitSim, ModulePagesCarryValuesChecksumAndRequestedFaults) {
    const std::string addr = LoopbackAddress(0);
    UnitSimProcess sim(UnitConfig(addr,
                                  "board 5 = OPT-2\n"
                                  "module 5 1 = temp=-1.5 vcc=3.3 bias=6.2 tx=0.5 rx=0.25 rx_c0=-100\n"
                                  "module 5 2 = bad_checksum\n"
                                  "board 6 = OPT-2\n"
                                  "module 6 1 = length=90\n"));
    ASSERT_TRUE(sim.ready()) << sim.error();

    // Module 1 of a board is read at object 21 and module 2 at object 23. -Ox forces the hex form
    // that HexBytes needs.
    std::vector<uint8_t> page = HexBytes(Get(addr, sim.port(), kBase + ".5.21.0", "-t 1 -r 0 -Ox"));
    ASSERT_EQ(page.size(), 128u);
    unsigned sum = 0;
    // Byte 95 holds the low 8 bits of the sum of bytes 0 to 94.
    for (int i = 0; i < 95; ++i) sum += page[i];
    EXPECT_EQ(sum & 0xFF, page[95]);
    // Numbers on the page are stored high byte first. A slope is unsigned with 8 fraction bits:
    // the bytes 1 and 128 give 1 + 128 / 256 = 1.5. An offset is a signed 16-bit number.
    auto u16 = [&](int at) { return static_cast<unsigned>(page[at] << 8 | page[at + 1]); };
    auto slope = [&](int at) { return page[at] + page[at + 1] / 256.0; };
    auto offset = [&](int at) { return static_cast<int16_t>(u16(at)); };
    auto real = [&](int at) {
        uint32_t bits = static_cast<uint32_t>(u16(at)) << 16 | u16(at + 2);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return static_cast<double>(f);
    };
    // Each raw reading is multiplied by its slope, shifted by its offset and then scaled. For -1.5
    // the calibrated sum must be -384, as -384 / 256 = -1.5; for 3.3 it must be 33000, for 6.2 it
    // is 3100 and for 0.5 it is 5000. Only the temperature reading is signed.
    EXPECT_DOUBLE_EQ((slope(84) * static_cast<int16_t>(u16(96)) + offset(86)) / 256, -1.5);
    EXPECT_DOUBLE_EQ((u16(98) * slope(88) + offset(90)) / 10000, 3.3);
    EXPECT_DOUBLE_EQ((u16(100) * slope(76) + offset(78)) / 500, 6.2);
    EXPECT_DOUBLE_EQ((u16(102) * slope(80) + offset(82)) / 10000, 0.5);
    double r = u16(104);
    // Received power uses a fourth-degree polynomial instead of a slope. Its float coefficients
    // run from the highest power at byte 56 to the constant at byte 72, and for 0.25 the sum must
    // come to 2500. They are single precision, hence the tolerance in the comparison.
    double rx = (real(56) * r * r * r * r + real(60) * r * r * r + real(64) * r * r + real(68) * r + real(72)) / 10000;
    EXPECT_NEAR(rx, 0.25, 1e-9);
    EXPECT_LT(real(72), 0.0);  // the negative coefficient 0 keeps its sign bit

    std::vector<uint8_t> bad = HexBytes(Get(addr, sim.port(), kBase + ".5.23.0", "-t 1 -r 0 -Ox"));
    ASSERT_EQ(bad.size(), 128u);
    sum = 0;
    // The page keeps its full length, so only the checksum can give the fault away.
    for (int i = 0; i < 95; ++i) sum += bad[i];
    EXPECT_NE(sum & 0xFF, bad[95]);
    // Cut to 90 bytes, this page ends before the checksum's place at byte 95.
    EXPECT_EQ(HexBytes(Get(addr, sim.port(), kBase + ".6.21.0", "-t 1 -r 0 -Ox")).size(), 90u);
}

TEST(UnitSim, SilentUnitAndWrongCommunityGetNoAnswer) {
    const std::string talking = LoopbackAddress(0);
    const std::string silent = LoopbackAddress(1);
    UnitSimProcess sim(UnitConfig(talking, "") + UnitConfig(silent, "silent = yes"));
    ASSERT_TRUE(sim.ready()) << sim.error();

    const std::string upTime = ".1.3.6.1.2.1.1.3.0";
    EXPECT_NE(Get(talking, sim.port(), upTime).find("Timeticks"), std::string::npos);
    EXPECT_NE(Tool("snmpget", "private", talking, sim.port(), upTime, "-t 0.3 -r 0").find("Timeout"), std::string::npos);
    EXPECT_NE(Get(silent, sim.port(), upTime, "-t 0.3 -r 0").find("Timeout"), std::string::npos);
    // Three requests were sent. The one with the wrong community counts as ignored but not as a
    // request; the one to the silent unit counts as both.
    EXPECT_NE(sim.Stop().find("unitsim stopped: 2 requests, 1 answers, 2 ignored"), std::string::npos);
}

TEST(UnitSim, BoardsAppearAfterRequestsOrOnSignal) {
    const std::string addr = LoopbackAddress(0);
    UnitSimProcess sim(UnitConfig(addr,
                                  "board 3 = MUX-16\nappear 3 = after 1\n"
                                  "board 4 = MUX-16\nappear 4 = signal 1\n"));
    ASSERT_TRUE(sim.ready()) << sim.error();
    // Both names travel in one request, so each Get advances the unit's count by one.
    const std::string names = kBase + ".3.2.0 " + kBase + ".4.2.0";

    // "after 1" means that the first request is still answered without the board and the second
    // one with it.
    std::string first = Get(addr, sim.port(), names);
    EXPECT_NE(first.find(kBase + ".3.2.0 = No Such Object"), std::string::npos) << first;
    std::string second = Get(addr, sim.port(), names);
    EXPECT_NE(second.find(kBase + ".3.2.0 = STRING"), std::string::npos) << second;
    // Requests alone do not bring board 4; it waits for the signal.
    EXPECT_NE(second.find(kBase + ".4.2.0 = No Such Object"), std::string::npos) << second;
    ASSERT_TRUE(sim.Signal());
    std::string third = Get(addr, sim.port(), names);
    EXPECT_NE(third.find(kBase + ".4.2.0 = STRING"), std::string::npos) << third;
}

TEST(UnitSim, SilenceStartsAndEndsByRequestCountOrSignal) {
    const std::string goesQuiet = LoopbackAddress(0);
    const std::string comesBack = LoopbackAddress(1);
    UnitSimProcess sim(UnitConfig(goesQuiet, "silent = after 1") + UnitConfig(comesBack, "silent = until signal 1"));
    ASSERT_TRUE(sim.ready()) << sim.error();
    const std::string upTime = ".1.3.6.1.2.1.1.3.0";

    EXPECT_NE(Get(goesQuiet, sim.port(), upTime).find("Timeticks"), std::string::npos);
    EXPECT_NE(Get(goesQuiet, sim.port(), upTime, "-t 0.3 -r 0").find("Timeout"), std::string::npos);
    EXPECT_NE(Get(comesBack, sim.port(), upTime, "-t 0.3 -r 0").find("Timeout"), std::string::npos);
    ASSERT_TRUE(sim.Signal());
    EXPECT_NE(Get(comesBack, sim.port(), upTime).find("Timeticks"), std::string::npos);
    // Each unit got two requests, answered one and ignored one. Unlike a wrong community, silence
    // still counts the request.
    EXPECT_EQ(sim.Counters(), "4 requests, 2 answers, 2 ignored");
}

// Faulty answers, one unit per case.
TEST(UnitSim, HostileAnswersAreSentAsConfigured) {
    struct Case {
        const char* options;
        const char* oids;  // after the base
        const char* expected;
    };
    // With truncate_oids = 9 the first nine numbers of the name remain, which is exactly kBase.
    // The extra binding repeats the first one, and the dropped one is the last of the two asked
    // for.
    const Case cases[] = {
        {"error_status = 5", ".3.5.0", "Reason: (genError)"},
        {"param 3 .5.0 = s:text", ".3.5.0", ".3.5.0 = STRING: \"text\""},
        {"param 3 .5.0 = big:3000", ".3.5.0", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
        {"truncate_oids = 9", ".3.5.0", ".1.3.6.1.4.1.32109.7.4 = INTEGER: 1"},
        {"extra_bindings = 1", ".3.5.0", ".3.5.0 = INTEGER: 1\n.1.3.6.1.4.1.32109.7.4.3.5.0 = INTEGER: 1"},
        {"drop_bindings = 1", ".3.5.0 .3.2.0", ".3.5.0 = INTEGER: 1\n"},
        {"delay_ms = 200", ".3.5.0", ".3.5.0 = INTEGER: 1"},
    };
    std::string config;
    // The position in `cases` picks the loopback address, and the query loop below must use the
    // same numbering. The case's option comes after the common lines, so its own "param 3 .5.0"
    // takes the place of the value 1.
    for (size_t i = 0; i < std::size(cases); ++i)
        config += UnitConfig(LoopbackAddress(static_cast<int>(i)),
                             std::string("board 3 = MUX-16\nparam 3 .5.0 = 1\n") + cases[i].options);
    UnitSimProcess sim(config);
    ASSERT_TRUE(sim.ready()) << sim.error();
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string oids;
        std::istringstream in(cases[i].oids);
        for (std::string tail; in >> tail;) oids += kBase + tail + " ";
        // The 2 second timeout leaves room for the case that delays its answer by 200 ms.
        std::string out = Get(LoopbackAddress(static_cast<int>(i)), sim.port(), oids, "-t 2 -r 0");
        EXPECT_NE(out.find(cases[i].expected), std::string::npos) << cases[i].options << "\n" << out;
        // The expected text only proves that the first binding arrived; the second must also be
        // absent.
        if (std::string(cases[i].options).starts_with("drop")) {
            EXPECT_EQ(out.find(".3.2.0"), std::string::npos) << out;
        }
    }
}

// A given port is used as it is, on every address; one that is taken on one of them is an error naming it.
TEST(UnitSim, GivenPortServesEveryAddressAndABusyOneIsNamed) {
    // No port is given here, so the simulator settles on one and the test reads it back for the
    // others.
    UnitSimProcess first(UnitConfig(LoopbackAddress(0), ""));
    ASSERT_TRUE(first.ready()) << first.error();
    const int port = first.port();
    const std::string upTime = ".1.3.6.1.2.1.1.3.0";

    // `first` is still running on this port, but on another address, so the two do not collide.
    UnitSimProcess second(UnitConfig(LoopbackAddress(1), "") + UnitConfig(LoopbackAddress(2), ""), port);
    ASSERT_TRUE(second.ready()) << second.error();
    EXPECT_EQ(second.port(), port);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(Get(LoopbackAddress(i), port, upTime).find("Timeticks"), std::string::npos) << i;

    // Address 3 is free and address 1 is held by `second`, which must still be running. One busy
    // address keeps the whole simulator from getting ready.
    UnitSimProcess third(UnitConfig(LoopbackAddress(3), "") + UnitConfig(LoopbackAddress(1), ""), port);
    EXPECT_FALSE(third.ready());
    EXPECT_NE(third.error().find("cannot bind " + LoopbackAddress(1) + ":" + std::to_string(port)), std::string::npos)
        << third.error();
}

TEST(UnitSim, BadConfigurationIsReportedWithItsLine) {
    // Written by hand because UnitConfig would add a community line before the body. The third
    // line lacks its "=".
    UnitSimProcess sim("[unit " + LoopbackAddress(0) + "]\nmodel = 7\nboard 3 MUX\n");
    EXPECT_FALSE(sim.ready());
    EXPECT_NE(sim.error().find("line 3"), std::string::npos) << sim.error();
}

}  // namespace
}  // namespace kestal::testing
