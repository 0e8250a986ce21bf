#pragma once
// Line-oriented text files of the station: reading lines with their ends dropped, writing lines with
// a chosen line end, and number conversion by the rules of strtol in base 10.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestal {

// The whole content of a regular file; nullopt when it is missing, not a regular file (a folder in
// its place), or cannot be read. Never throws.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

// All lines of a file, each without its "\n" and a trailing "\r". nullopt when the file cannot be
// read (as ReadWholeFile). A final line without a line end is kept; an empty file gives no lines.
std::optional<std::vector<std::string>> ReadLines(const std::filesystem::path& path);

// The lines of a file the station writes with "\n" after every line (limit files, board records), as
// ReadLines, blank lines at the end dropped. `cutLine` gets the 1-based number of a last line (not
// blank) that has no line end: the file was cut short (a crash of another writer, a full disk, old
// line ends of another system), so its last value may be cut too; 0 otherwise.
std::optional<std::vector<std::string>> ReadNumberLines(const std::filesystem::path& path, int& cutLine);

// Joins lines, each followed by `lineEnd`.
std::string JoinLines(const std::vector<std::string>& lines, std::string_view lineEnd);

// strtol in base 10: leading white space skipped, a sign accepted, digits read, anything after them
// ignored. nullopt when no digit is read or the value does not fit in 32 bits.
std::optional<int> ParseLeadingInt(std::string_view text);

// Drops the lines at the end that hold nothing but blanks and tabs: hand edits leave them, and they
// carry nothing.
void DropTrailingBlankLines(std::vector<std::string>& lines);

// The lines from index `first` on, read two at a time as pairs of numbers by `parse` (text -> optional
// number), up to the end or the first line that cannot be read. `badLine` gets the 1-based number of
// that line (or of the first line of a pair left without its second), 0 when every pair was read.
template <class Number, class Parse>
std::vector<std::pair<Number, Number>> ReadNumberPairs(const std::vector<std::string>& lines, size_t first,
                                                       Parse parse, int& badLine) {
    std::vector<std::pair<Number, Number>> pairs;
    badLine = 0;
    for (size_t i = first; i < lines.size(); i += 2) {
        std::optional<Number> one = parse(lines[i]);
        if (!one || i + 1 >= lines.size()) {
            badLine = static_cast<int>(i) + 1;
            break;
        }
        std::optional<Number> two = parse(lines[i + 1]);
        if (!two) {
            badLine = static_cast<int>(i) + 2;
            break;
        }
        pairs.emplace_back(*one, *two);
    }
    return pairs;
}

}  // namespace kestal
