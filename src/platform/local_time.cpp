/*
 * Turns a count of seconds into local-time text; a result longer than 63 characters comes back
 * empty.
 */
#include "platform/local_time.h"

#include <ctime>

namespace kestal {

std::string LocalTimeText(int64_t time, const char* format) {
    const auto seconds = static_cast<std::time_t>(time);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    return std::string(text, std::strftime(text, sizeof text, format, &local));
}

}  // namespace kestal
