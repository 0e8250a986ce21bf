#include "platform/text_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace kestal {

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
    try {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
        std::ifstream in(path, std::ios::binary);
        if (!in) return std::nullopt;
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) return std::nullopt;
        return text;
    } catch (const std::exception&) {  // a read error (the stream throws from its buffer), no memory
        return std::nullopt;
    }
}

namespace {

// The lines of a text, each without its "\n" and a trailing "\r".
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace

std::optional<std::vector<std::string>> ReadLines(const std::filesystem::path& path) {
    std::optional<std::string> text = ReadWholeFile(path);
    if (!text) return std::nullopt;
    return SplitLines(*text);
}

std::optional<std::vector<std::string>> ReadNumberLines(const std::filesystem::path& path, int& cutLine) {
    cutLine = 0;
    std::optional<std::string> text = ReadWholeFile(path);
    if (!text) return std::nullopt;
    std::vector<std::string> lines = SplitLines(*text);
    const size_t count = lines.size();
    DropTrailingBlankLines(lines);
    if (!lines.empty() && lines.size() == count && text->back() != '\n') cutLine = static_cast<int>(count);
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines, std::string_view lineEnd) {
    std::string out;
    for (const std::string& line : lines) {
        out += line;
        out += lineEnd;
    }
    return out;
}

std::optional<int> ParseLeadingInt(std::string_view text) {
    std::string copy(text);
    const char* begin = copy.c_str();
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(begin, &end, 10);
    if (end == begin) return std::nullopt;
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX) return std::nullopt;
    return static_cast<int>(value);
}

void DropTrailingBlankLines(std::vector<std::string>& lines) {
    while (!lines.empty() && lines.back().find_first_not_of(" \t") == std::string::npos) lines.pop_back();
}

}  // namespace kestal
