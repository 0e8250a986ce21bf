#pragma once
// Times in the station's local time, as the windows, the files and kestal-cli write them.
#include <cstdint>
#include <string>

namespace kestal {

// `time` (seconds since 1970) in local time by the strftime `format`.
std::string LocalTimeText(int64_t time, const char* format);

}  // namespace kestal
