#pragma once
// The station's small settings files: lines "key=value", blanks around either ignored, blank lines
// and lines beginning with '#' or ';' skipped, lines without '=' ignored. What a key means and which
// values it takes is up to the reader.
#include <filesystem>
#include <string>
#include <vector>

namespace kestal {

struct SettingLine {
    std::string key;
    std::string value;
};

// The settings of the file in line order; empty when the file cannot be read.
std::vector<SettingLine> ReadSettingsFile(const std::filesystem::path& path);

}  // namespace kestal
