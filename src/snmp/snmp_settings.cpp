/*
 * Reads the optional snmp.ini line by line over the built-in defaults, so a later usable line
 * overrides an earlier one and an unusable value leaves what was set before it.
 */
#include "snmp/snmp_settings.h"

#include "platform/settings_file.h"
#include "platform/text_file.h"

namespace kestal {

SnmpSettings LoadSnmpSettings(const std::filesystem::path& dataFolder) {
    SnmpSettings settings;
    for (const SettingLine& line : ReadSettingsFile(dataFolder / "snmp.ini")) {
        if (line.key == "community" && !line.value.empty()) settings.community = line.value;
        if (line.key == "concurrent_units") {
            const std::optional<int> count = ParseLeadingInt(line.value);
            if (count && *count >= 1 && *count <= kMaxConcurrentUnits) settings.concurrentUnits = *count;
        }
    }
    return settings;
}

}  // namespace kestal
