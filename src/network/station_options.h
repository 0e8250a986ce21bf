#pragma once
// The station's own options, kept in "station.ini" in the station's data folder: lines "key=value",
// blank lines and lines beginning with '#' or ';' ignored, unknown keys ignored and kept when the file
// is written again. An absent file or key keeps the default; an unusable value is named in a problem
// and the default taken.
//
//   notify=1|0   desktop notifications of new trouble after a poll (default 1)
#include <filesystem>
#include <string>

#include "platform/settings_file.h"

namespace kestal {

inline constexpr const char* kStationOptionsFileName = "station.ini";

struct StationOptions {
    bool notify = true;
};

LoadedSettings<StationOptions> LoadStationOptions(const std::filesystem::path& dataFolder);

// Writes the notify line (replacing the one there, or appended), keeping every other line; atomically.
// False when the file could not be written.
bool SaveNotifyOption(const std::filesystem::path& dataFolder, bool notify);

}  // namespace kestal
