/*
 * Checks the text CheckPeriod gives for pairs of start and end against a fixed present; an empty
 * text means the period is accepted.
 */
#include <gtest/gtest.h>

#include "network/history_period.h"

namespace kestal {
namespace {

TEST(CheckPeriod, FirstFailingCheckGivesItsText) {
    const std::string future = "Некорректно введено время: нельзя построить график позднее текущего времени!";
    const std::string reversed = "Некорректно введено время: конечное время меньше начального!";
    const std::string empty = "Некорректно введено время: конечное время равно начальному!";
    constexpr int64_t now = 1700000000;
    struct Case { int64_t start; int64_t end; std::string text; };
    // An end at now passes the first check, one second later fails it. In the INT64_MIN row end -
    // start would overflow int64_t, so the order cannot be found by subtracting.
    const Case cases[] = {
        {now - 3600, now + 1, future},
        {now - 3600, now, ""},
        {now + 100, now + 1, future},  // reversed too, but the first check wins
        {now - 10, now - 3600, reversed},
        {now - 60, now - 60, empty},
        {now, now, empty},
        {INT64_MIN, now, ""},
        {-1, -1, empty},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckPeriod(c.start, c.end, now), c.text) << c.start << " " << c.end;
}

}  // namespace
}  // namespace kestal
