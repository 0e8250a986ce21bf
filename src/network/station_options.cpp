#include "network/station_options.h"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/trim.hpp>

#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

#include "platform/atomic_file.h"

namespace kestal {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNotifyKey = "notify";

std::string_view Trimmed(std::string_view text) {
    return boost::algorithm::trim_copy_if(text, boost::algorithm::is_any_of(" \t\r"));
}

std::vector<std::string> ReadLines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The key of a "key=value" line; empty for comments, blank lines and lines without '='.
std::string_view KeyOf(std::string_view line, std::string_view* value) {
    const std::string_view text = Trimmed(line);
    if (text.empty() || text.front() == '#' || text.front() == ';') return {};
    const auto equals = text.find('=');
    if (equals == std::string_view::npos) return {};
    if (value) *value = Trimmed(text.substr(equals + 1));
    return Trimmed(text.substr(0, equals));
}

}  // namespace

StationOptions LoadStationOptions(const fs::path& dataFolder) {
    StationOptions options;
    const fs::path file = dataFolder / kStationOptionsFileName;
    const std::vector<std::string> lines = ReadLines(file);
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view value;
        if (KeyOf(lines[i], &value) != kNotifyKey) continue;
        if (value == "1" || value == "0") {
            options.notify = value == "1";
        } else {
            options.notify = true;
            options.problem = "Файл " + file.string() + ", строка " + std::to_string(i + 1) + ": значение \"" +
                              std::string(value) + "\" не подходит для notify (1 или 0). Уведомления включены.";
        }
    }
    return options;
}

bool SaveNotifyOption(const fs::path& dataFolder, bool notify) {
    const fs::path file = dataFolder / kStationOptionsFileName;
    const std::string setting = std::string(kNotifyKey) + "=" + (notify ? "1" : "0");
    std::ostringstream text;
    bool written = false;
    for (const std::string& line : ReadLines(file)) {
        if (KeyOf(line, nullptr) == kNotifyKey) {
            if (!written) text << setting << "\n";
            written = true;
        } else {
            text << line << "\n";
        }
    }
    if (!written) text << setting << "\n";
    return WriteFileAtomically(file, text.str());
}

}  // namespace kestal
