#include "network/new_trouble_finder.h"

#include <gtest/gtest.h>

namespace kestal {
namespace {

OutOfLimitRow Row(int unit, int slot, const std::string& parameter, double value = 1) {
    return OutOfLimitRow{OutOfLimitRow::Kind::Reading, unit, "u" + std::to_string(unit), slot, parameter, value, {0, 0.5}, 0};
}

OutOfLimitRow Silent(int unit) {
    OutOfLimitRow row;
    row.kind = OutOfLimitRow::Kind::SilentUnit;
    row.unitId = unit;
    return row;
}

struct WatchCase {
    const char* what;
    std::vector<std::vector<OutOfLimitRow>> polls;  // the rows of each poll in turn
    int newInLast;                               // news of the last poll
    int firstUnit;                               // its first news row's unit (0 when none)
    OutOfLimitRow::Kind firstKind;
    std::string firstParameter;
};

class NewTroubleFinderTable : public ::testing::TestWithParam<WatchCase> {};

TEST_P(NewTroubleFinderTable, TellsOnlyWhatWasNotOutAtThePollBefore) {
    const WatchCase& c = GetParam();
    NewTroubleFinder finder;
    NewTrouble news;
    for (const auto& rows : c.polls) news = finder.Next(rows);
    EXPECT_EQ(news.count, c.newInLast);
    EXPECT_EQ(news.first.has_value(), c.newInLast > 0);
    if (news.first) {
        EXPECT_EQ(news.first->unitId, c.firstUnit);
        EXPECT_EQ(news.first->kind, c.firstKind);
        EXPECT_EQ(news.first->parameter, c.firstParameter);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Polls, NewTroubleFinderTable,
    ::testing::Values(
        WatchCase{"first poll: every row is news", {{Row(1, 3, "U"), Silent(2)}}, 2, 1, OutOfLimitRow::Kind::Reading, "U"},
        WatchCase{"nothing out", {{}}, 0, 0, OutOfLimitRow::Kind::Reading, ""},
        WatchCase{"still out, value changed", {{Row(1, 3, "U", 1.00)}, {Row(1, 3, "U", 2.00)}}, 0, 0, OutOfLimitRow::Kind::Reading, ""},
        WatchCase{"another parameter of the same board",
                  {{Row(1, 3, "U")}, {Row(1, 3, "U"), Row(1, 3, "I")}}, 1, 1, OutOfLimitRow::Kind::Reading, "I"},
        WatchCase{"same parameter in another slot", {{Row(1, 3, "U")}, {Row(1, 4, "U")}}, 1, 1, OutOfLimitRow::Kind::Reading, "U"},
        WatchCase{"a unit newly silent", {{Row(1, 3, "U")}, {Row(1, 3, "U"), Silent(2)}}, 1, 2, OutOfLimitRow::Kind::SilentUnit, ""},
        WatchCase{"still silent", {{Silent(2)}, {Silent(2)}}, 0, 0, OutOfLimitRow::Kind::Reading, ""},
        WatchCase{"back in limits, then out again", {{Row(1, 3, "U")}, {}, {Row(1, 3, "U")}}, 1, 1, OutOfLimitRow::Kind::Reading, "U"}),
    [](const ::testing::TestParamInfo<WatchCase>& info) { return "Case" + std::to_string(info.index); });

}  // namespace
}  // namespace kestal
