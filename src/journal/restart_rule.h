#pragma once
// Whether a unit restarted between two polls. A unit tells how long it has been up as sysUpTime, a
// TimeTicks count of hundredths of a second; each poll turns it into the unit's start time (the poll's
// time less the up time). Over a sound run the start time stays where it is, give or take the rounding
// of the count and the time the answer took, and after a restart it moves on.
//
// The count wraps to 0 after 2^32 hundredths (497.1 days). The up time then drops although the unit ran
// on: it is the old up time plus the time between the polls, less 2^32 hundredths, and the start time
// moves on by exactly one wrap period. A unit that restarted instead is up for no longer than the time
// between the polls; its start time moves on by a whole count of wrap periods, within the slack, only
// by a coincidence of about one in 360 000, and such a move is taken for the wrap. So a start time that
// moved on by more than the slack is a restart, unless it moved on by a whole count of wrap periods
// within the slack.
#include <cstdint>

namespace kestal {

// Hundredths of a second after which a unit's up time wraps to 0.
inline constexpr int64_t kUpTimeWrapHundredths = int64_t{1} << 32;

// A start time that moved on by at most this many seconds is the same start, seen through the rounding
// of the up time and the time the answer took.
inline constexpr int64_t kStartTimeSlack = 60;

// True when a unit whose start time was `startBefore` at one poll and is `startNow` at a later one
// (seconds since the epoch, both known) restarted in between.
bool Restarted(int64_t startBefore, int64_t startNow);

}  // namespace kestal
