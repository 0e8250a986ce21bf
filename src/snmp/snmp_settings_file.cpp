/*
 * Loads snmp.ini over the defaults and collects a problem text for each value it rejects. Lines
 * are applied in file order: a good value is stored, a bad one puts the default back, so the last
 * line of a key decides. Keys not handled here are passed over without a problem.
 */
#include "snmp/snmp_settings_file.h"

#include <algorithm>

#include "platform/settings_file.h"
#include "platform/text_file.h"

namespace kestal {

namespace {

// A count written as digits only: "8 units" or "0x10" are not taken for 8 or 0.
std::optional<int> ParseCount(const std::string& text) {
    // The empty test is needed because all_of is true for an empty range.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return ParseLeadingInt(text);
}

}  // namespace

LoadedSettings<SnmpSettings> LoadSnmpSettings(const std::filesystem::path& dataFolder) {
    const std::filesystem::path file = dataFolder / "snmp.ini";
    // Stays untouched, so both the value put back and the one named in the problem come from here.
    const SnmpSettings defaults;
    LoadedSettings<SnmpSettings> loaded;
    SnmpSettings& settings = loaded.values;
    for (const SettingLine& line : ReadSettingsFile(file)) {
        if (line.key == "community") {
            if (!line.value.empty()) {
                settings.community = line.value;
            } else {
                // Assigned rather than left alone, because an earlier community line may already
                // have set another value.
                settings.community = defaults.community;
                // Marked as secret because the line carries the community, which a problem text
                // must not hold.
                loaded.problems.push_back(
                    BadValueText(file, line, "непустое значение", "community по умолчанию", /*secret=*/true));
            }
        }
        if (line.key == "timeout_ms") {
            // A sign or a decimal point is not a digit, so "-200" and "1.5" end in the default
            // just like a number out of range.
            const std::optional<int> ms = ParseCount(line.value);
            if (ms && *ms >= kMinSnmpTimeoutMs && *ms <= kMaxSnmpTimeoutMs) {
                settings.timeout = std::chrono::milliseconds(*ms);
            } else {
                settings.timeout = defaults.timeout;
                loaded.problems.push_back(BadValueText(
                    file, line, "от " + std::to_string(kMinSnmpTimeoutMs) + " до " + std::to_string(kMaxSnmpTimeoutMs) + " мс",
                    std::to_string(defaults.Timing().TimeoutMs())));
            }
        }
        if (line.key == "retries") {
            const std::optional<int> count = ParseCount(line.value);
            // With the lower limit of 0 a request is tried once and not repeated.
            if (count && *count >= kMinSnmpRetries && *count <= kMaxSnmpRetries) {
                settings.retries = *count;
            } else {
                settings.retries = defaults.retries;
                loaded.problems.push_back(BadValueText(
                    file, line, "от " + std::to_string(kMinSnmpRetries) + " до " + std::to_string(kMaxSnmpRetries),
                    std::to_string(defaults.retries)));
            }
        }
        if (line.key == "concurrent_units") {
            const std::optional<int> count = ParseCount(line.value);
            if (count && *count >= 1 && *count <= kMaxConcurrentUnits) {
                settings.concurrentUnits = *count;
            } else {
                settings.concurrentUnits = defaults.concurrentUnits;
                loaded.problems.push_back(BadValueText(file, line,
                                                       "от 1 до " + std::to_string(kMaxConcurrentUnits),
                                                       std::to_string(defaults.concurrentUnits)));
            }
        }
    }
    return loaded;
}

}  // namespace kestal
