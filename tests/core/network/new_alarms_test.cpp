// The desktop's news after a poll are the alarms the journal raised at it, by the journal's rules.
#include "network/new_alarms.h"

#include <gtest/gtest.h>

namespace kestal {
namespace {

using Change = EventTransition::Change;

EventTransition Reading(Change change, int unit, int slot, int param, bool quiet = false) {
    return EventTransition{change, 100 + unit, EventKind::OutOfLimits, unit, slot, param, quiet, false};
}

EventTransition Silence(Change change, int unit, bool quiet = false) {
    return EventTransition{change, 200 + unit, EventKind::Silent, unit, 0, -1, quiet, false};
}

OutOfLimitRow Row(int unit, int slot, int param) {
    OutOfLimitRow row;
    row.unitId = unit;
    row.slot = slot;
    row.param = param;
    row.parameter = "p" + std::to_string(param);
    return row;
}

OutOfLimitRow SilentRow(int unit) {
    OutOfLimitRow row;
    row.kind = OutOfLimitRow::Kind::SilentUnit;
    row.unitId = unit;
    return row;
}

struct NewsCase {
    const char* what;
    std::vector<EventTransition> transitions;
    int count;
    std::optional<int> firstParam;  // the first news row's parameter; -1: a silent unit's row
};

TEST(NewAlarms, AreTheAlarmsRaisedAtThePollWithTheGridRowOfTheFirst) {
    const std::vector<OutOfLimitRow> rows{Row(1, 2, 0), Row(1, 2, 3), SilentRow(4)};
    const EventTransition restart{Change::Begun, 9, EventKind::Restart, 1, 0, -1, false, false};
    const std::vector<NewsCase> cases{
        {"nothing changed", {}, 0, std::nullopt},
        {"a reading's alarm begun", {Reading(Change::Begun, 1, 2, 3)}, 1, 3},
        {"ended and instant events are no news", {Reading(Change::Ended, 1, 2, 0), restart}, 0, std::nullopt},
        {"quiet beginnings are no news", {Silence(Change::Begun, 4, true), Reading(Change::Begun, 1, 2, 0, true)}, 0,
         std::nullopt},
        {"a quiet silence raised is news", {Silence(Change::Raised, 4)}, 1, -1},
        {"the first of several", {Silence(Change::Begun, 4, true), Reading(Change::Begun, 1, 2, 0), Silence(Change::Begun, 4)}, 2, 0},
        {"an alarm without a row is counted", {Reading(Change::Begun, 7, 1, 1)}, 1, std::nullopt},
    };
    for (const NewsCase& test : cases) {
        SCOPED_TRACE(test.what);
        JournalChanges changes;
        changes.transitions = test.transitions;
        const NewTrouble news = NewAlarms(changes, rows);
        EXPECT_EQ(news.count, test.count);
        ASSERT_EQ(news.first.has_value(), test.firstParam.has_value());
        if (news.first) EXPECT_EQ(news.first->param, *test.firstParam);
    }
}

}  // namespace
}  // namespace kestal
