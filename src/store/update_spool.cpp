/*
 * Turns pending database work into lines of text and back, and keeps a byte count and a work count
 * for the sound part of the file. Save appends the pending work and moves it into those counts
 * only once it is flushed. Load rebuilds the counts after a restart and must come before the first
 * Save, which would otherwise cut an existing file to nothing. Delivery reads the file through
 * ForEachInFile and clears it with DropFile, while TakePending and Prepend move work out of memory
 * and back in front of newer work.
 */
#include "store/update_spool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include "platform/atomic_file.h"

namespace kestal {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMarker = "kestal-spool";

// '%' is escaped as well, so a path that already holds "%20" comes back unchanged: it is written
// "%2520".
std::string EscapePath(const std::string& path) {
    std::string escaped;
    for (char c : path) {
        switch (c) {
            case '%': escaped += "%25"; break;
            case ' ': escaped += "%20"; break;
            case '\r': escaped += "%0D"; break;
            case '\n': escaped += "%0A"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

// Accepts just the four codes EscapePath writes, in upper case; a cut code such as "%2" at the end
// and an empty result are refused too. After false, `path` may hold a half-decoded text.
bool UnescapePath(const std::string& escaped, std::string& path) {
    path.clear();
    for (size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != '%') {
            path += escaped[i];
            continue;
        }
        const std::string code = escaped.substr(i + 1, 2);
        if (code == "25") path += '%';
        else if (code == "20") path += ' ';
        else if (code == "0D") path += '\r';
        else if (code == "0A") path += '\n';
        else return false;
        i += 2;
    }
    return !path.empty();
}

// The number must fill the whole text: "12x", "+5" and a value too large for the type are refused.
template <class Number>
bool ReadNumber(const std::string& text, Number& number) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    return ec == std::errc{} && end == text.data() + text.size();
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Reads the file line by line: the header, then each line of work to `line` (with its 1-based number,
// the offset where it begins and whether its line end is there) until it returns false. A last line
// without its line end is an append that was cut short (a full disk, a kill): it is handed over as
// torn, never as a line of its own.
template <class Line>
void ReadLines(std::ifstream& in, Line line) {
    std::string text;
    int number = 0;
    // The offset is taken before each read, so that a refused line can be cut off from its first
    // byte. getline sets eof here only when the file ends before a line end, which marks the torn
    // line.
    for (std::streamoff offset = in.tellg(); std::getline(in, text); offset = in.tellg()) {
        ++number;
        if (!line(number, offset, text, !in.eof())) return;
    }
}

}  // namespace

std::string FormatSpoolHeader(std::time_t outageStart) {
    return std::string(kMarker) + " 1 " + std::to_string(static_cast<long long>(outageStart)) + "\n";
}

bool ParseSpoolHeader(const std::string& line, std::time_t& outageStart) {
    const std::vector<std::string> words = Words(line);
    long long start = 0;
    if (words.size() != 3 || words[0] != kMarker || words[1] != "1" || !ReadNumber(words[2], start) || start < 0)
        return false;
    outageStart = static_cast<std::time_t>(start);
    return true;
}

std::string FormatSpoolLine(const SpooledWork& work) {
    if (work.kind == SpooledWork::Kind::Update) return "update " + EscapePath(work.path) + " " + work.text + "\n";
    std::string text = "create " + EscapePath(work.path) + " " + std::to_string(static_cast<long long>(work.start)) +
                       " " + std::to_string(work.step);
    for (const std::string& d : work.definitions) text += " " + d;
    return text + "\n";
}

bool ParseSpoolLine(const std::string& line, SpooledWork& work) {
    // Words splits at white space, not at NUL, so without this a run of NULs could pass as an
    // update text.
    if (line.find('\0') != std::string::npos) return false;
    const std::vector<std::string> words = Words(line);
    if (words.size() == 3 && words[0] == "update") {
        work = SpooledWork{};
        work.text = words[2];
        return UnescapePath(words[1], work.path);
    }
    long long start = 0;
    unsigned long step = 0;
    // Five words is the least: a creation without a definition is refused.
    if (words.size() >= 5 && words[0] == "create" && ReadNumber(words[2], start) && start >= 0 &&
        ReadNumber(words[3], step) && step > 0) {
        work = SpooledWork{SpooledWork::Kind::Create, {}, {}, static_cast<std::time_t>(start), step,
                           std::vector<std::string>(words.begin() + 4, words.end())};
        return UnescapePath(words[1], work.path);
    }
    return false;
}

UpdateSpool::UpdateSpool(fs::path file) : file_(std::move(file)) {}

std::string UpdateSpool::Load() {
    std::error_code ec_size;
    std::ifstream in(file_, std::ios::binary);
    if (!in) return {};
    int badLine = 0;
    int tornLine = 0;
    std::streamoff cut = 0;
    size_t count = 0;
    std::time_t start = 0;
    ReadLines(in, [&](int number, std::streamoff offset, const std::string& line, bool whole) {
        SpooledWork work;
        if (!whole) {
            tornLine = number;
        } else if (number == 1 ? ParseSpoolHeader(line, start) : ParseSpoolLine(line, work)) {
            if (number > 1) ++count;
            return true;
        } else {
            badLine = number;
        }
        cut = number == 1 ? 0 : offset;
        return false;
    });
    in.close();
    inFile_ = count;
    const std::uintmax_t size = fs::file_size(file_, ec_size);
    // Holds the sound length even where the file is removed below. With the header "kestal-spool 1
    // 1700000000" (26 bytes with its line end) and a bad second line, the file goes and 26 stays
    // here; the next Save finds its new file shorter than 26 and begins again with a header.
    fileBytes_ = badLine || tornLine ? static_cast<std::uintmax_t>(cut) : ec_size ? 0 : size;
    if (count > 0) outageStart_ = start > 0 ? start : std::time(nullptr);
    std::error_code ec;
    if (tornLine) {
        // The write that was cut short failed and was reported when it did; what it left of its last
        // line is no work, and every line before it is whole.
        DIAG_LOG(log_, warning) << file_.string() << ", line " << tornLine
                                << ": an append cut short (no line end); the line is dropped";
        if (count == 0) fs::remove(file_, ec);
        else fs::resize_file(file_, static_cast<std::uintmax_t>(cut), ec);
        return {};
    }
    if (badLine == 0) return {};
    // Kept whole before it is cut: the operator may want what could not be read.
    const fs::path kept = KeepCopyOfDamagedFile(file_);
    if (count == 0) fs::remove(file_, ec);
    else fs::resize_file(file_, static_cast<std::uintmax_t>(cut), ec);
    return file_.string() + ", строка " + std::to_string(badLine) +
           ": файл отложенных обновлений поврежден; прочитанное до этой строки будет передано" +
           (kept.empty() ? std::string(".") : ", файл сохранен как " + kept.string() + ".");
}

void UpdateSpool::Add(SpooledWork work) {
    // Checked before the push, since afterwards the spool is no longer empty.
    if (Empty()) outageStart_ = std::time(nullptr);
    pending_.push_back(std::move(work));
}

void UpdateSpool::Prepend(std::vector<SpooledWork> work) {
    if (work.empty()) return;
    if (Empty()) outageStart_ = std::time(nullptr);
    pending_.insert(pending_.begin(), std::make_move_iterator(work.begin()), std::make_move_iterator(work.end()));
}

std::vector<SpooledWork> UpdateSpool::TakePending() {
    std::vector<SpooledWork> work(std::make_move_iterator(pending_.begin()), std::make_move_iterator(pending_.end()));
    pending_.clear();
    return work;
}

// Each call starts at the top of the file and no position is kept, so work handed over before
// `send` returned false is handed over again next time. Pending work is not included. The result
// is also false when the file cannot be opened.
bool UpdateSpool::ForEachInFile(const std::function<bool(const SpooledWork&)>& send) const {
    if (inFile_ == 0) return true;
    std::ifstream in(file_, std::ios::binary);
    if (!in) return false;
    bool all = true;
    ReadLines(in, [&](int number, std::streamoff, const std::string& line, bool whole) {
        SpooledWork work;
        if (number == 1 || !whole || !ParseSpoolLine(line, work)) return true;
        all = send(work);
        return all;
    });
    return all;
}

bool UpdateSpool::Save() {
    if (pending_.empty()) return true;
    std::error_code ec;
    if (file_.has_parent_path()) fs::create_directories(file_.parent_path(), ec);
    const int fd = ::open(file_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // A Save that failed may have left part of its lines: they go before the lines are written again.
    std::string text;
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0 || static_cast<std::uintmax_t>(end) < fileBytes_) {
        // Cut or removed behind the spool's back: begun again.
        fileBytes_ = 0;
        inFile_ = 0;
    }
    // With 300 sound bytes in a file of 500, the 200 that a failed Save left are cut here;
    // O_APPEND then writes at the new end.
    bool saved = ::ftruncate(fd, static_cast<off_t>(fileBytes_)) == 0;
    if (fileBytes_ == 0) text = FormatSpoolHeader(outageStart_);
    for (const SpooledWork& work : pending_) text += FormatSpoolLine(work);
    saved = saved && WriteAll(fd, text) && ::fsync(fd) == 0;
    // close stands first so that the descriptor is released after a failure as well.
    saved = ::close(fd) == 0 && saved;
    if (!saved) return false;
    // Until here pending_ is untouched, so a failed Save keeps its work and the next one writes it
    // again in full.
    inFile_ += pending_.size();
    fileBytes_ += text.size();
    pending_.clear();
    return true;
}

bool UpdateSpool::DropFile() {
    std::error_code ec;
    // Removing a file that is already gone is no error, so the counts are cleared then too.
    fs::remove(file_, ec);
    if (ec) return false;
    inFile_ = 0;
    fileBytes_ = 0;
    // Work still pending keeps the outage's start, which the next new header needs.
    if (pending_.empty()) outageStart_ = 0;
    return true;
}

}  // namespace kestal
