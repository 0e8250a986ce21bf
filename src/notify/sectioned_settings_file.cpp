/*
 * Splits settings text into sections. Both readers bring their input to a list of lines and hand
 * it to SectionsOf, which makes one pass and adds to the section opened last.
 */
#include "notify/sectioned_settings_file.h"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/trim.hpp>

#include "platform/text_file.h"

namespace kestal {

namespace {

// The result is a view into the caller's characters and must not outlive them.
std::string_view Trimmed(std::string_view text) {
    return boost::algorithm::trim_copy_if(text, boost::algorithm::is_any_of(" \t"));
}

std::vector<SettingsSection> SectionsOf(const std::vector<std::string>& lines) {
    std::vector<SettingsSection> sections;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& raw = lines[i];
        const std::string_view text = Trimmed(raw);
        const int number = static_cast<int>(i) + 1;
        if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
            // "[ A ]" gives the name "A" and "[]" an empty one; a repeated name opens another
            // entry and is not merged.
            sections.push_back({std::string(Trimmed(text.substr(1, text.size() - 2))), number, {}, raw + "\n"});
            continue;
        }
        if (sections.empty()) continue;
        SettingsSection& section = sections.back();
        // Added before the skips below, so that comments and blank lines stay in the section's
        // text.
        section.text += raw + "\n";
        if (text.empty() || text.front() == '#' || text.front() == ';') continue;
        // The first '=' splits: "a=b=c" gives the key "a" and the value "b=c".
        const auto equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        section.lines.push_back({std::string(Trimmed(text.substr(0, equals))),
                                 std::string(Trimmed(text.substr(equals + 1))), number});
    }
    return sections;
}

}  // namespace

std::vector<SettingsSection> ReadSectionedSettingsFile(const std::filesystem::path& path) {
    const auto lines = ReadLines(path);
    return lines ? SectionsOf(*lines) : std::vector<SettingsSection>{};
}

std::vector<SettingsSection> ReadSectionedSettings(const std::string& text) {
    std::vector<std::string> lines;
    // "a\n" gives one line, with no empty one after it; a last line without "\n" still counts.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return SectionsOf(lines);
}

}  // namespace kestal
