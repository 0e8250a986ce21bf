#include "network/out_of_limits.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/network/test_station.h"
#include "network/node_list.h"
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

std::string Row(const LogRecord& r) {
    return r.unit + "|" + r.place + "|" + r.parameter + "|" + r.value + "|" + r.lower + "|" + r.upper + "|" + r.time;
}

// Unit 2 "b" has a switch in slot 4 (three parameters) and a power board in slot 6; unit 1 "a" a switch
// in slot 1. The readings are given by hand; only the rule that makes rows is under test.
TEST(OutOfLimitRecords, ListsTheReadingsOutsideTheirLimitsInUnitBoardParameterOrder) {
    UnitSimProcess sim("[unit " + LoopbackAddress(0) + "]\ncommunity = public\nboard 1 = ETH-8\n[unit " +
                           LoopbackAddress(1) + "]\ncommunity = public\nboard 4 = ETH-8\nboard 6 = PSU-48\n");
    ASSERT_TRUE(sim.ready()) << sim.error();
    const std::string port = ":" + std::to_string(sim.port());
    TestStation station;
    station.Write("data.ini", CrLf({"[GroupNode]", "G", "2", LoopbackAddress(1) + port, "b", "[GroupNode]", "H", "1",
                                    LoopbackAddress(0) + port, "a"}));
    RecordingPrompter prompter;
    NodeList list(station.path(), prompter, FastSnmp());
    list.Discover();
    list.SetBound(1, 1, 0, -5, 5);
    list.SetBound(1, 1, 1, 0, 10);
    list.SetBound(2, 4, 0, 3, 3);
    list.SetBound(2, 6, 4, 1000, 2000);
    // Unit 1: -5 and 5 lie on the limits, -5.01 and 10.5 outside; the third reading has limits (0, 0).
    // Unit 2: the switch reads exactly its limit 3, NaN is never outside, the power board's fan is.
    const PollResult result{{1, {{1, {-5.01, 10.5, 1e9}}}},
                            {2, {{4, {3, NAN, 99}}, {6, {0, 0, 0, 0, 2500.5, 7}}}}};
    const std::vector<LogRecord> rows = OutOfLimitRecords(list, result, "15.12.26 10:00");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(Row(rows[0]), "a|1|Температура, °C|-5.01|-5.00|5.00|15.12.26 10:00");
    EXPECT_EQ(Row(rows[1]), "a|1|Напряжение платы, В|10.50|0.00|10.00|15.12.26 10:00");
    EXPECT_EQ(Row(rows[2]), "b|6|Вентилятор, об/мин|2500.50|1000.00|2000.00|15.12.26 10:00");

    const PollResult onLimits{{1, {{1, {-5, 5, 0}}}}, {2, {{4, {3, 0, 0}}, {6, {}}}}};
    EXPECT_TRUE(OutOfLimitRecords(list, onLimits, "t").empty());
}

TEST(OutOfLimitRecords, FormatsLikeTheGrid) {
    EXPECT_EQ(FormatReading(-12.5), "-12.50");
    EXPECT_EQ(FormatReading(0.004), "0.00");
    EXPECT_EQ(FormatReading(1e6), "1000000.00");
    EXPECT_EQ(FormatPollTime(0), "01.01.70 03:00");  // TZ is pinned to Europe/Moscow for the tests
}

}  // namespace
}  // namespace kestal
