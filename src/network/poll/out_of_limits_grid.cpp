/*
 * Replaces the report's grid rows with those drawn from the poll's readings and silent units.
 */
#include "network/poll/out_of_limits_grid.h"

#include "network/out_of_limits.h"

namespace kestal {

void OutOfLimitsGrid::Consume(const PollOutcome& outcome, PollReport& report) {
    report.outOfLimits = OutOfLimitRows(list_, outcome.readings, outcome.time, outcome.silentUnits);
}

}  // namespace kestal
