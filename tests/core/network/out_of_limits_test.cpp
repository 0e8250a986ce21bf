#include "network/out_of_limits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "core/network/test_station.h"
#include "network/node_list.h"
#include "support/recording_prompter.h"

namespace kestal {
namespace {

using testing::CrLf;
using testing::FastSnmp;
using testing::RecordingPrompter;
using testing::TestStation;

std::string Row(const LogRecord& r) {
    return r.unit + "|" + r.place + "|" + r.parameter + "|" + r.value + "|" + r.lower + "|" + r.upper + "|" + r.time;
}

// Unit 2 "b" has a switch in slot 4 (three parameters) and a power board in slot 6; unit 1 "a" a switch
// in slot 1, as their board records say: the list knows them from its files and asks no unit. The
// readings are given by hand; only the rule that makes rows is under test.
class OutOfLimitRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        station_.Write("data.ini", CrLf({"[GroupNode]", "G", "2", "127.0.0.1:9", "b", "[GroupNode]", "H", "1",
                                         "127.0.0.1:9", "a", "3", "127.0.0.1:9", "c"}));
        testing::WriteFileBytes(station_.rrd() / "a" / "boards.txt", "1\n5\n");
        testing::WriteFileBytes(station_.rrd() / "b" / "boards.txt", "4\n5\n6\n1\n");
        list_.emplace(station_.path(), prompter_, FastSnmp());
        list_->SetBound(1, 1, 0, -5, 5);
        list_->SetBound(1, 1, 1, 0, 10);
        list_->SetBound(2, 4, 0, 3, 3);
        list_->SetBound(2, 6, 4, 1000, 2000);
    }

    TestStation station_;
    RecordingPrompter prompter_;
    std::optional<NodeList> list_;
};

TEST_F(OutOfLimitRowsTest, ListsTheReadingsOutsideTheirLimitsInUnitSlotParameterOrder) {
    // Unit 1: -5 and 5 lie on the limits, -5.01 and 10.5 outside; the third reading has limits (0, 0).
    // Unit 2: the switch reads exactly its limit 3, NaN is never outside, the power board's fan is.
    const PollResult result{{2, {{6, {0, 0, 0, 0, 2500.5, 7}}, {4, {3, NAN, 99}}}},
                            {1, {{1, {-5.01, 10.5, 1e9}}}}};
    const std::vector<OutOfLimitRow> rows = OutOfLimitRows(*list_, result, 1000);
    using Kind = OutOfLimitRow::Kind;
    EXPECT_EQ(rows, (std::vector<OutOfLimitRow>{
                        {Kind::Reading, 1, "a", 1, "Температура, °C", -5.01, {-5, 5}, 1000, 0},
                        {Kind::Reading, 1, "a", 1, "Напряжение платы, В", 10.5, {0, 10}, 1000, 1},
                        {Kind::Reading, 2, "b", 6, "Вентилятор, об/мин", 2500.5, {1000, 2000}, 1000, 4}}));
    EXPECT_EQ(Row(GridTexts(rows[0])), "a|1|Температура, °C|-5.01|-5.00|5.00|01.01.70 03:16");
    EXPECT_EQ(Row(GridTexts(rows[2])), "b|6|Вентилятор, об/мин|2500.50|1000.00|2000.00|01.01.70 03:16");

    const PollResult onLimits{{1, {{1, {-5, 5, 0}}}}, {2, {{4, {3, 0, 0}}, {6, {}}}}};
    EXPECT_TRUE(OutOfLimitRows(*list_, onLimits, 0).empty());
}

TEST_F(OutOfLimitRowsTest, ASilentUnitIsOneRowOfItsOwnWhateverItsStoredValues) {
    // Unit 2 answered nothing: its failure values are no readings. Unit 3 has no board at all.
    const PollResult result{{2, {{4, {-1, -1, -1}}}}};
    const std::vector<OutOfLimitRow> rows = OutOfLimitRows(*list_, result, 0, {2, 3});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].kind, OutOfLimitRow::Kind::SilentUnit);
    EXPECT_EQ(rows[0].unitId, 2);
    EXPECT_EQ(rows[1].unitId, 3);
    EXPECT_EQ(Row(GridTexts(rows[0])), "b||Нет ответа|N/A|||01.01.70 03:00");
    OutOfLimitRow orphan = rows[1];
    orphan.unitName.clear();  // no group holds the unit
    EXPECT_EQ(GridTexts(orphan).unit, "Error!");
}

TEST(OutOfLimitRecords, APollsDurationHasOneDecimalAfterAComma) {
    const std::pair<double, const char*> cases[] = {
        {2.34, "2,3 с"}, {2.36, "2,4 с"}, {0, "0,0 с"}, {0.04, "0,0 с"}, {59.96, "60,0 с"}, {125.5, "125,5 с"},
        {-1, "0,0 с"},   {NAN, "0,0 с"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(FormatPollDuration(seconds), text) << seconds;
}

TEST(OutOfLimitRecords, FormatsLikeTheGrid) {
    EXPECT_EQ(FormatReading(-12.5), "-12.50");
    EXPECT_EQ(FormatReading(0.004), "0.00");
    EXPECT_EQ(FormatReading(1e6), "1000000.00");
    EXPECT_EQ(FormatPollTime(0), "01.01.70 03:00");  // TZ is pinned to Europe/Moscow for the tests
}

}  // namespace
}  // namespace kestal
