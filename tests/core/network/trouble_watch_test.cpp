/*
 * Feeds sequences of polls to a fresh TroubleWatch and checks the news it gives for the last one.
 * Each table case lists the rows of its polls in order, and the test body passes them to one
 * watch, which has to remember the poll before between calls. The cases pin what makes two rows
 * the same trouble: unit, place and parameter count, the measured value does not.
 */
#include "network/trouble_watch.h"

#include <gtest/gtest.h>

namespace kestal {
namespace {

LogRecord Row(const std::string& unit, const std::string& place, const std::string& parameter,
              const std::string& value = "1.00") {
    return LogRecord{unit, place, parameter, value, "0.00", "0.50", "15.12.26 12:00"};
}

struct WatchCase {
    const char* what;
    std::vector<std::vector<LogRecord>> polls;  // the rows of each poll in turn
    int newInLast;                               // news of the last poll
    std::string firstUnit;                       // its first news row's unit ("" when none)
    std::string firstParameter;
};

class TroubleWatchTable : public ::testing::TestWithParam<WatchCase> {};

TEST_P(TroubleWatchTable, TellsOnlyWhatWasNotOutAtThePollBefore) {
    const WatchCase& c = GetParam();
    TroubleWatch watch;
    NewTrouble news;
    // Each answer overwrites the one before, so only the last poll is judged. The earlier calls
    // are still needed: they set what the watch remembers.
    for (const auto& rows : c.polls) news = watch.Next(rows);
    EXPECT_EQ(news.count, c.newInLast);
    EXPECT_EQ(news.first.has_value(), c.newInLast > 0);
    // With no news first is empty, and reading through it would be undefined.
    if (news.first) {
        EXPECT_EQ(news.first->unit, c.firstUnit);
        EXPECT_EQ(news.first->parameter, c.firstParameter);
    }
}

// In the last case the empty second poll clears the memory, so the same row counts as 1 again in
// the third. Cases are named by index because gtest takes only letters, digits and underscores in
// such names, and the descriptions hold spaces.
INSTANTIATE_TEST_SUITE_P(
    Polls, TroubleWatchTable,
    ::testing::Values(
        WatchCase{"first poll: every row is news", {{Row("A", "3", "U"), Row("B", "", kNoAnswer)}}, 2, "A", "U"},
        WatchCase{"nothing out", {{}}, 0, "", ""},
        WatchCase{"still out, value changed", {{Row("A", "3", "U", "1.00")}, {Row("A", "3", "U", "2.00")}}, 0, "", ""},
        WatchCase{"another parameter of the same board",
                  {{Row("A", "3", "U")}, {Row("A", "3", "U"), Row("A", "3", "I")}}, 1, "A", "I"},
        WatchCase{"same parameter in another slot", {{Row("A", "3", "U")}, {Row("A", "4", "U")}}, 1, "A", "U"},
        WatchCase{"a unit newly silent", {{Row("A", "3", "U")}, {Row("A", "3", "U"), Row("B", "", kNoAnswer)}}, 1, "B",
                  kNoAnswer},
        WatchCase{"still silent", {{Row("B", "", kNoAnswer)}, {Row("B", "", kNoAnswer)}}, 0, "", ""},
        WatchCase{"back in limits, then out again", {{Row("A", "3", "U")}, {}, {Row("A", "3", "U")}}, 1, "A", "U"}),
    [](const ::testing::TestParamInfo<WatchCase>& info) { return "Case" + std::to_string(info.index); });

}  // namespace
}  // namespace kestal
