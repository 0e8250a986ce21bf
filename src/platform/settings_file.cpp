#include "platform/settings_file.h"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/trim.hpp>

#include "platform/text_file.h"

namespace kestal {

namespace {

std::string_view Trimmed(std::string_view text) {
    return boost::algorithm::trim_copy_if(text, boost::algorithm::is_any_of(" \t"));
}

}  // namespace

std::vector<SettingLine> ReadSettingsFile(const std::filesystem::path& path) {
    std::vector<SettingLine> settings;
    const auto lines = ReadLines(path);
    if (!lines) return settings;
    for (const std::string& line : *lines) {
        const std::string_view text = Trimmed(line);
        if (text.empty() || text.front() == '#' || text.front() == ';') continue;
        const auto equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        settings.push_back(
            {std::string(Trimmed(text.substr(0, equals))), std::string(Trimmed(text.substr(equals + 1)))});
    }
    return settings;
}

}  // namespace kestal
