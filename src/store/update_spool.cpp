#include "store/update_spool.h"

#include <charconv>
#include <sstream>
#include <system_error>
#include <utility>

#include "platform/atomic_file.h"
#include "platform/text_file.h"

namespace kestal {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMarker = "kestal-spool";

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

bool ParseWork(const std::vector<std::string>& words, SpooledWork& work) {
    if (words.size() == 3 && words[0] == "update") {
        work.kind = SpooledWork::Kind::Update;
        work.text = words[2];
        return UnescapePath(words[1], work.path);
    }
    long long start = 0;
    if (words.size() >= 5 && words[0] == "create" && ReadNumber(words[2], start) && start >= 0 &&
        ReadNumber(words[3], work.step) && work.step > 0) {
        work.kind = SpooledWork::Kind::Create;
        work.start = static_cast<std::time_t>(start);
        work.definitions.assign(words.begin() + 4, words.end());
        return UnescapePath(words[1], work.path);
    }
    return false;
}

}  // namespace

std::string FormatSpool(std::time_t outageStart, const std::deque<SpooledWork>& work) {
    std::string text = std::string(kMarker) + " 1 " + std::to_string(static_cast<long long>(outageStart)) + "\n";
    for (const SpooledWork& w : work) {
        if (w.kind == SpooledWork::Kind::Update) {
            text += "update " + EscapePath(w.path) + " " + w.text + "\n";
            continue;
        }
        text += "create " + EscapePath(w.path) + " " + std::to_string(static_cast<long long>(w.start)) + " " +
                std::to_string(w.step);
        for (const std::string& d : w.definitions) text += " " + d;
        text += "\n";
    }
    return text;
}

bool ParseSpool(const std::string& text, std::time_t& outageStart, std::deque<SpooledWork>& work, int& badLine) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::vector<std::string> words = Words(line);
        if (number == 1) {
            long long start = 0;
            if (words.size() != 3 || words[0] != kMarker || words[1] != "1" || !ReadNumber(words[2], start) ||
                start < 0) {
                badLine = number;
                return false;
            }
            outageStart = static_cast<std::time_t>(start);
            continue;
        }
        SpooledWork w;
        if (!ParseWork(words, w)) {
            badLine = number;
            return false;
        }
        work.push_back(std::move(w));
    }
    return true;
}

UpdateSpool::UpdateSpool(fs::path file) : file_(std::move(file)) {}

std::string UpdateSpool::Load() {
    const std::optional<std::string> text = ReadWholeFile(file_);
    if (!text) return {};
    int badLine = 0;
    std::deque<SpooledWork> read;
    std::time_t start = 0;
    const bool whole = ParseSpool(*text, start, read, badLine);
    for (SpooledWork& w : read) work_.push_back(std::move(w));
    if (!work_.empty() && outageStart_ == 0) outageStart_ = start > 0 ? start : std::time(nullptr);
    if (whole) return {};
    const fs::path kept = KeepCopyOfDamagedFile(file_);
    changed_ = true;  // the next save writes what could be read
    return file_.string() + ", строка " + std::to_string(badLine) +
           ": файл отложенных обновлений поврежден; прочитанное до этой строки будет передано" +
           (kept.empty() ? std::string(".") : ", файл сохранен как " + kept.string() + ".");
}

bool UpdateSpool::Save() {
    std::error_code ec;
    bool saved = false;
    if (work_.empty()) {
        fs::remove(file_, ec);
        saved = !ec;
    } else {
        saved = WriteFileAtomically(file_, FormatSpool(outageStart_, work_));
    }
    if (saved) changed_ = false;
    return saved;
}

void UpdateSpool::PopFront() {
    work_.pop_front();
    if (work_.empty()) outageStart_ = 0;
    changed_ = true;
}

void UpdateSpool::Prepend(std::vector<SpooledWork> work) {
    if (work.empty()) return;
    if (work_.empty() && outageStart_ == 0) outageStart_ = std::time(nullptr);
    work_.insert(work_.begin(), std::make_move_iterator(work.begin()), std::make_move_iterator(work.end()));
    changed_ = true;
}

void UpdateSpool::Add(SpooledWork work) {
    if (work_.empty() && outageStart_ == 0) outageStart_ = std::time(nullptr);
    work_.push_back(std::move(work));
    changed_ = true;
}

}  // namespace kestal
