#include "journal/restart_rule.h"

#include <cstdlib>

namespace kestal {

bool Restarted(int64_t startBefore, int64_t startNow) {
    const int64_t moved = startNow - startBefore;
    if (moved <= kStartTimeSlack) return false;
    // The whole count of wrap periods nearest to the move, and how far the move lies from it.
    const int64_t movedHundredths = moved * 100;
    const int64_t wraps = (movedHundredths + kUpTimeWrapHundredths / 2) / kUpTimeWrapHundredths;
    const int64_t offWrap = std::llabs(movedHundredths - wraps * kUpTimeWrapHundredths);
    return wraps == 0 || offWrap > kStartTimeSlack * 100;
}

}  // namespace kestal
