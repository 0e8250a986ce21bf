/*
 * Loads and rewrites the notification setting of the options file. Loading goes through the parsed
 * settings lines, where the last notify line decides. Saving uses the same parse only to learn
 * which line numbers hold the key, then copies the raw lines around them, so comments and unknown
 * keys survive. The two share no state but the file itself.
 */
#include "network/station_options.h"

#include <fstream>
#include <set>
#include <sstream>
#include <string_view>
#include <vector>

#include "platform/atomic_file.h"

namespace kestal {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNotifyKey = "notify";

// The file's lines as they are, a "\r" before the line end kept, so that a rewrite keeps them.
std::vector<std::string> RawLines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

LoadedSettings<StationOptions> LoadStationOptions(const fs::path& dataFolder) {
    const fs::path file = dataFolder / kStationOptionsFileName;
    const StationOptions defaults;
    LoadedSettings<StationOptions> loaded;
    for (const SettingLine& line : ReadSettingsFile(file)) {
        if (line.key != kNotifyKey) continue;
        if (line.value == "1" || line.value == "0") {
            loaded.values.notify = line.value == "1";
        } else {
            // An earlier notify line may have set a value already, so the default is put back:
            // "notify=0" followed by "notify=x" loads as true with one problem.
            loaded.values.notify = defaults.notify;
            loaded.problems.push_back(BadValueText(file, line, "1 или 0", defaults.notify ? "1" : "0"));
        }
    }
    return loaded;
}

bool SaveNotifyOption(const fs::path& dataFolder, bool notify) {
    const fs::path file = dataFolder / kStationOptionsFileName;
    const std::string setting = std::string(kNotifyKey) + "=" + (notify ? "1" : "0");
    std::set<int> notifyLines;
    for (const SettingLine& line : ReadSettingsFile(file))
        if (line.key == kNotifyKey) notifyLines.insert(line.number);
    std::ostringstream text;
    bool written = false;
    const std::vector<std::string> lines = RawLines(file);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (notifyLines.count(static_cast<int>(i) + 1)) {
            if (!written) text << setting << "\n";
            written = true;
        } else {
            text << lines[i] << "\n";
        }
    }
    if (!written) text << setting << "\n";
    return WriteFileAtomically(file, text.str());
}

}  // namespace kestal
