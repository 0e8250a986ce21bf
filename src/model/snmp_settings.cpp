/*
 * Checks a request timing against the ranges in the header and words the first breach for the
 * operator, the timeout before the retry count. Both bounds are inclusive, so 50 ms with 0 retries
 * passes.
 */
#include "model/snmp_settings.h"

namespace kestal {

std::string SnmpTimingProblem(long long timeoutMs, long long retries) {
    if (timeoutMs < kMinSnmpTimeoutMs || timeoutMs > kMaxSnmpTimeoutMs)
        return "Время ожидания ответа должно быть целым числом от " + std::to_string(kMinSnmpTimeoutMs) + " до " +
               std::to_string(kMaxSnmpTimeoutMs) + " мс.";
    if (retries < kMinSnmpRetries || retries > kMaxSnmpRetries)
        return "Число повторов должно быть целым числом от " + std::to_string(kMinSnmpRetries) + " до " +
               std::to_string(kMaxSnmpRetries) + ".";
    return {};
}

}  // namespace kestal
