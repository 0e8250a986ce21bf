#include "snmp/snmp_settings.h"

#include "platform/text_file.h"

namespace kestal {

namespace {

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

SnmpSettings LoadSnmpSettings(const std::filesystem::path& dataFolder) {
    SnmpSettings settings;
    const auto lines = ReadLines(dataFolder / "snmp.ini");
    if (!lines) return settings;
    for (const std::string& line : *lines) {
        const std::string_view text = Trimmed(line);
        if (text.empty() || text.front() == '#' || text.front() == ';') continue;
        const auto equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = Trimmed(text.substr(0, equals));
        const std::string_view value = Trimmed(text.substr(equals + 1));
        if (key == "community" && !value.empty()) settings.community = std::string(value);
        if (key == "concurrent_units") {
            const std::optional<int> count = ParseLeadingInt(value);
            if (count && *count >= 1 && *count <= kMaxConcurrentUnits) settings.concurrentUnits = *count;
        }
    }
    return settings;
}

}  // namespace kestal
