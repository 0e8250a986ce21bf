#pragma once
// Line-oriented text files of the station: reading lines with their ends dropped, writing lines with
// a chosen line end, and number conversion by the rules of strtol in base 10.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestal {

// All lines of a file, each without its "\n" and a trailing "\r". nullopt when the file cannot be
// opened. A final line without a line end is kept; an empty file gives no lines.
std::optional<std::vector<std::string>> ReadLines(const std::filesystem::path& path);

// Joins lines, each followed by `lineEnd`.
std::string JoinLines(const std::vector<std::string>& lines, std::string_view lineEnd);

// strtol in base 10: leading white space skipped, a sign accepted, digits read, anything after them
// ignored. nullopt when no digit is read or the value does not fit in 32 bits.
std::optional<int> ParseLeadingInt(std::string_view text);

}  // namespace kestal
