#pragma once
// What the desktop notification tells after a poll: the alarms the alarm journal raised at it, by the
// journal's own rules (persistence, quiet events), not the grid's rows. A reading's alarm or a unit's
// silence counts when it began at this poll and is not quiet (suppressed by an upstream, begun under
// maintenance), or when a quiet one was raised at it. A spike shorter than the rule's persistence is
// thus no news, and a reading that stays out all day is told once.
#include <optional>
#include <vector>

#include "model/journal_event.h"
#include "network/out_of_limits.h"

namespace kestal {

struct NewTrouble {
    int count = 0;                       // alarms raised at the poll
    std::optional<OutOfLimitRow> first;  // the grid's row of the first of them, when the grid has one
};

NewTrouble NewAlarms(const JournalChanges& changes, const std::vector<OutOfLimitRow>& rows);

}  // namespace kestal
