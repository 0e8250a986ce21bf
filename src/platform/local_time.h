#pragma once
// Times in the station's local time, as the windows, the files and kestal-cli write them.
#include <cstdint>
#include <optional>
#include <string>

namespace kestal {

// `time` (seconds since 1970) in local time by the strftime `format`.
std::string LocalTimeText(int64_t time, const char* format);

// Reads "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS" as local time; none when the text has another shape
// or names a time that the calendar or the clock does not have.
std::optional<int64_t> ParseLocalTimeText(const std::string& text);

}  // namespace kestal
