/*
 * Counts the journal transitions of one poll that deserve a notification and finds the grid row of
 * the first. Raises picks the transitions, RowOf matches the first of them to a row, and NewAlarms
 * joins the two; nothing is kept between calls.
 */
#include "network/new_alarms.h"

#include <algorithm>

namespace kestal {
namespace {

bool Raises(const EventTransition& transition) {
    if (transition.kind != EventKind::OutOfLimits && transition.kind != EventKind::Silent) return false;
    return transition.change == EventTransition::Change::Raised ||
           (transition.change == EventTransition::Change::Begun && !transition.quiet);
}

bool RowOf(const OutOfLimitRow& row, const EventTransition& transition) {
    if (row.unitId != transition.unitId) return false;
    if (transition.kind == EventKind::Silent) return row.kind == OutOfLimitRow::Kind::SilentUnit;
    return row.kind == OutOfLimitRow::Kind::Reading && row.slot == transition.slot && row.param == transition.param;
}

}  // namespace

NewTrouble NewAlarms(const JournalChanges& changes, const std::vector<OutOfLimitRow>& rows) {
    NewTrouble news;
    const EventTransition* first = nullptr;
    for (const EventTransition& transition : changes.transitions) {
        if (!Raises(transition)) continue;
        ++news.count;
        if (!first) first = &transition;
    }
    if (first) {
        const auto row = std::find_if(rows.begin(), rows.end(), [first](const OutOfLimitRow& r) { return RowOf(r, *first); });
        // Without a matching row the count still stands, so first can be empty while count is
        // above zero.
        if (row != rows.end()) news.first = *row;
    }
    return news;
}

}  // namespace kestal
