/*
 * Converts between seconds since 1970 and local time text. Reading checks the shape first, lets
 * mktime find the time, then compares fields to refuse dates that mktime had to adjust.
 */
#include "platform/local_time.h"

#include <cerrno>
#include <ctime>
#include <string_view>

namespace kestal {

std::string LocalTimeText(int64_t time, const char* format) {
    const auto seconds = static_cast<std::time_t>(time);
    std::tm local{};
    localtime_r(&seconds, &local);
    // strftime returns 0 when the text and its terminator need more than these 64 bytes; the
    // result is then empty.
    char text[64];
    return std::string(text, std::strftime(text, sizeof text, format, &local));
}

std::optional<int64_t> ParseLocalTimeText(const std::string& text) {
    static constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd";
    if (text.size() != 16 && text.size() != kShape.size()) return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return std::nullopt;
    }
    // The shape check leaves only digits at these places, so stoi finds a number each time.
    auto number = [&text](size_t at, size_t length) { return std::stoi(text.substr(at, length)); };
    std::tm tm{};
    tm.tm_year = number(0, 4) - 1900;
    tm.tm_mon = number(5, 2) - 1;
    tm.tm_mday = number(8, 2);
    tm.tm_hour = number(11, 2);
    tm.tm_min = number(14, 2);
    tm.tm_sec = text.size() == kShape.size() ? number(17, 2) : 0;
    tm.tm_isdst = -1;
    // mktime rewrites tm in place: February 30 comes back as March 1 or 2 and no longer matches
    // this copy.
    const std::tm asked = tm;
    errno = 0;
    const std::time_t time = std::mktime(&tm);
    // -1 is also the valid second before 1970, so errno tells a failure apart.
    if (time == static_cast<std::time_t>(-1) && errno != 0) return std::nullopt;
    // mktime carries over what is out of range (the 30th of February, 25 o'clock): no such time.
    if (tm.tm_year != asked.tm_year || tm.tm_mon != asked.tm_mon || tm.tm_mday != asked.tm_mday ||
        tm.tm_min != asked.tm_min || tm.tm_sec != asked.tm_sec || asked.tm_hour > 23)
        return std::nullopt;
    return static_cast<int64_t>(time);
}

}  // namespace kestal
