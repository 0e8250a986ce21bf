#include "snmp/snmp_settings.h"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/trim.hpp>

#include "platform/text_file.h"

namespace kestal {

namespace {

std::string_view Trimmed(std::string_view text) {
    return boost::algorithm::trim_copy_if(text, boost::algorithm::is_any_of(" \t"));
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
