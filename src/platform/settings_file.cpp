/*
 * Splits settings lines into key and value copies numbered by their place in the file, which
 * BadValueText later quotes; repeated keys are all kept, so the reader decides which one counts.
 */
#include "platform/settings_file.h"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/trim.hpp>

#include "platform/text_file.h"

namespace kestal {

namespace {

// The result is a view into the caller's characters and must not outlive them.
std::string_view Trimmed(std::string_view text) {
    return boost::algorithm::trim_copy_if(text, boost::algorithm::is_any_of(" \t"));
}

}  // namespace

std::vector<SettingLine> ReadSettingsFile(const std::filesystem::path& path) {
    std::vector<int> shapeless;
    return ReadSettingsFile(path, shapeless);
}

std::vector<SettingLine> ReadSettingsFile(const std::filesystem::path& path, std::vector<int>& shapeless) {
    std::vector<SettingLine> settings;
    const auto lines = ReadLines(path);
    if (!lines) return settings;
    for (size_t i = 0; i < lines->size(); ++i) {
        const std::string_view text = Trimmed((*lines)[i]);
        if (text.empty() || text.front() == '#' || text.front() == ';') continue;
        // The first '=' splits the line: "a = b=c" gives "a" and "b=c", while "=x" is kept with an
        // empty key.
        const auto equals = text.find('=');
        if (equals == std::string_view::npos) {
            // Appended without clearing, so numbers already in the caller's vector stay.
            shapeless.push_back(static_cast<int>(i) + 1);
            continue;
        }
        settings.push_back({std::string(Trimmed(text.substr(0, equals))),
                            std::string(Trimmed(text.substr(equals + 1))), static_cast<int>(i) + 1});
    }
    return settings;
}

std::string BadValueText(const std::filesystem::path& file, const SettingLine& line, std::string_view allowed,
                         std::string_view used, bool secret) {
    std::string text = file.filename().string() + ", строка " + std::to_string(line.number) + ": неверное значение " +
                       line.key;
    // The value was trimmed on reading, so blanks typed around it do not show here.
    if (!secret) text += "=" + line.value;
    text += " (допустимо ";
    text += allowed;
    text += "); используется ";
    text += used;
    return text;
}

}  // namespace kestal
