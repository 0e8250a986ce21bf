/*
 * Compares the bounds in a fixed order: a period both future and reversed is reported as future.
 */
#include "network/history_period.h"

namespace kestal {

std::string CheckPeriod(int64_t start, int64_t end, int64_t now) {
    if (end > now) return kPeriodInFutureText;
    if (start > end) return kPeriodReversedText;
    if (start == end) return kPeriodEmptyText;
    return {};
}

}  // namespace kestal
