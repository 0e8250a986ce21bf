/*
 * Reads text files whole and cuts them into lines in memory. ReadLines and ReadNumberLines both go
 * through ReadWholeFile and SplitLines and pass on a failed read as nullopt; the second also drops
 * blank lines at the end and reports a cut last line. JoinLines is the way back to text, and
 * ParseLeadingInt takes a number from a line.
 */
#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace kestal {

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
    // Plain system calls: a station opens tens of thousands of small files (limits, board records)
    // at start-up, where a stream's set-up costs more than the reading.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> text;
    struct stat info {};
    // Opening a folder read-only succeeds on Linux, so the kind is checked here, on the open
    // descriptor itself.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        try {
            std::string read;
            read.reserve(static_cast<size_t>(info.st_size));
            char buffer[8192];
            for (;;) {
                const ssize_t got = ::read(fd, buffer, sizeof buffer);
                if (got < 0 && errno == EINTR) continue;
                if (got < 0) break;
                if (got == 0) {
                    // Set only at the end of the file: after a read error or a failed allocation
                    // the part already read is dropped.
                    text = std::move(read);
                    break;
                }
                read.append(buffer, static_cast<size_t>(got));
            }
        } catch (const std::bad_alloc&) {
        }
    }
    ::close(fd);
    return text;
}

namespace {

// The lines of a text, each without its "\n" and a trailing "\r".
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        if (end == std::string::npos) end = text.size();
        // For "a\r\nb" the first line is "a": `next` was fixed from the "\n" before `end` steps
        // back over the "\r". The test against `begin` keeps an empty line from looking at the
        // character before it.
        if (end > begin && text[end - 1] == '\r') --end;
        lines.emplace_back(text, begin, end - begin);
        begin = next;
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
    // An unchanged count means that the last line is not blank. "5\n7" gives 2, "5\n7\n" gives 0.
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
    // strtol needs a terminating zero, which a string_view does not promise.
    std::string copy(text);
    const char* begin = copy.c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old ERANGE would reject a good
    // number.
    errno = 0;
    long value = std::strtol(begin, &end, 10);
    if (end == begin) return std::nullopt;
    // Where long has 64 bits, 2147483648 raises no ERANGE and is stopped by the INT_MAX test.
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX) return std::nullopt;
    return static_cast<int>(value);
}

void DropTrailingBlankLines(std::vector<std::string>& lines) {
    while (!lines.empty() && lines.back().find_first_not_of(" \t") == std::string::npos) lines.pop_back();
}

}  // namespace kestal
