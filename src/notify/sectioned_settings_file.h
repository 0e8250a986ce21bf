#pragma once
// A settings file in named sections: a line "[NAME]" opens the section NAME, and the lines after it, up
// to the next such line, are its settings by the rules of ReadSettingsFile ("key=value", blanks around
// either ignored, blank lines and lines beginning with '#' or ';' skipped, lines without '=' ignored).
// Settings before the first section belong to none and are left out.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/settings_file.h"

namespace kestal {

struct SettingsSection {
    std::string name;     // between the brackets, blanks around it dropped
    int number = 0;       // 1-based line number of its "[NAME]" line
    std::vector<SettingLine> lines;
    std::string text;     // its lines as the file has them, the "[NAME]" line first, each with "\n"
};

// The sections in file order; empty when the file cannot be read.
std::vector<SettingsSection> ReadSectionedSettingsFile(const std::filesystem::path& path);
// The sections of a file's text, lines ending in "\n".
std::vector<SettingsSection> ReadSectionedSettings(const std::string& text);

}  // namespace kestal
