/*
 * Turns the alarm settings file into rules and back, and tells when a reading is far enough inside
 * its limits for its alarm to end. Loading takes the lines in two passes: keys without a dot set
 * the station's rule and the journal's settings, then dotted keys change a type's copy of that
 * rule. A bad value leaves the setting as it was and adds a text to the problems. Saving writes
 * the station's values whole, then the types that differ from them.
 */
#include "journal/alarm_rules.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "platform/atomic_file.h"

namespace kestal {
namespace {

// The shortest text that reads back as the same number, whatever the locale.
std::string NumberText(double value) {
    // The shortest form of a double takes at most 24 characters, so 32 are enough; 0.1 is written
    // as 0.1, without trailing digits.
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string("0");
}

std::optional<int> ReadCount(const std::string& text, int low, int high) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be the number: "5x", " 5" and an empty value are refused. Both bounds
    // are allowed values.
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
    return value;
}

std::optional<double> ReadPercent(const std::string& text) {
    const std::optional<double> value = ParseLimitText(text, LimitText::kWhole);
    // At 50 percent both sides meet: limits 10 and 30 leave only 20. Above that no reading could
    // lie inside the band and end an alarm.
    if (!value || *value < 0 || *value > 50) return std::nullopt;
    return value;
}

// Reads one of the rule keys into `rule`; false when the key is none of them.
bool ReadRuleKey(const std::filesystem::path& file, const SettingLine& line, const std::string& key,
                 AlarmRule& rule, std::vector<std::string>& problems) {
    if (key == "begin_after" || key == "end_after") {
        // A reference to the field, so the message about a bad value can name the value that stays
        // in force.
        int& target = key == "begin_after" ? rule.beginAfter : rule.endAfter;
        if (const auto value = ReadCount(line.value, 1, 1000))
            target = *value;
        else
            problems.push_back(BadValueText(file, line, "целое от 1 до 1000", std::to_string(target)));
        // True after a bad value too: the key was recognised, and the caller need not try it as
        // another setting.
        return true;
    }
    if (key == "flap_changes" || key == "flap_polls") {
        const bool changes = key == "flap_changes";
        int& target = changes ? rule.flapChanges : rule.flapPolls;
        // Among 64 polls there are at most 63 changes from one to the next, hence one less for
        // flap_changes; fewer than two polls could show no change at all.
        if (const auto value = changes ? ReadCount(line.value, 0, kMaxFlapPolls - 1) : ReadCount(line.value, 2, kMaxFlapPolls))
            target = *value;
        else
            problems.push_back(BadValueText(file, line, changes ? "целое от 0 до 63" : "целое от 2 до 64",
                                            std::to_string(target)));
        return true;
    }
    if (key == "clear_band") {
        if (const auto value = ReadPercent(line.value))
            rule.clearBand = *value;
        else
            problems.push_back(BadValueText(file, line, "число от 0 до 50", NumberText(rule.clearBand)));
        return true;
    }
    return false;
}

// The suffix is empty for the station and "." with the type's name for a type. The keys have to
// stay the ones ReadRuleKey knows.
std::string RuleLines(const AlarmRule& rule, const std::string& suffix) {
    return "begin_after" + suffix + "=" + std::to_string(rule.beginAfter) + "\nend_after" + suffix + "=" +
           std::to_string(rule.endAfter) + "\nclear_band" + suffix + "=" + NumberText(rule.clearBand) +
           "\nflap_changes" + suffix + "=" + std::to_string(rule.flapChanges) + "\nflap_polls" + suffix + "=" +
           std::to_string(rule.flapPolls) + "\n";
}

}  // namespace

LoadedSettings<AlarmSettings> LoadAlarmSettings(const std::filesystem::path& dataFolder) {
    const std::filesystem::path file = dataFolder / kAlarmSettingsFile;
    LoadedSettings<AlarmSettings> loaded;
    AlarmSettings& settings = loaded.values;
    std::vector<SettingLine> lines = ReadSettingsFile(file);
    // Station defaults first, so that a type's rule starts from them wherever its lines stand.
    std::vector<const SettingLine*> typeLines;
    for (const SettingLine& line : lines) {
        const size_t dot = line.key.find('.');
        if (dot != std::string::npos) {
            // Points into `lines`, which must not grow or shrink until the second pass is done.
            typeLines.push_back(&line);
            continue;
        }
        // A key that is neither a rule's nor one of the two below is passed over without a problem
        // text.
        if (ReadRuleKey(file, line, line.key, settings.station, loaded.problems)) continue;
        if (line.key == "retention_days") {
            if (const auto value = ReadCount(line.value, 1, 36500))
                settings.retentionDays = *value;
            else
                loaded.problems.push_back(BadValueText(file, line, "целое от 1 до 36500", std::to_string(settings.retentionDays)));
        } else if (line.key == "sound") {
            if (line.value == "yes" || line.value == "no")
                settings.sound = line.value == "yes";
            else
                loaded.problems.push_back(BadValueText(file, line, "yes или no", settings.sound ? "yes" : "no"));
        }
    }
    for (const SettingLine* line : typeLines) {
        const size_t dot = line->key.find('.');
        // Only the first dot separates: "begin_after.A.B" sets begin_after for the type "A.B".
        const std::string type = line->key.substr(dot + 1);
        if (type.empty()) continue;
        // The type's first line copies the station's rule, later lines change that same copy. With
        // begin_after=3 and end_after=2 for the station, end_after.X=5 alone gives X the values 3
        // and 5.
        AlarmRule& rule = settings.types.try_emplace(type, settings.station).first->second;
        ReadRuleKey(file, *line, line->key.substr(0, dot), rule, loaded.problems);
    }
    return loaded;
}

bool SaveAlarmSettings(const std::filesystem::path& dataFolder, const AlarmSettings& settings) {
    std::string text = RuleLines(settings.station, "");
    text += "retention_days=" + std::to_string(settings.retentionDays) + "\nsound=" + (settings.sound ? "yes" : "no") + "\n";
    // A type whose rule equals the station's gets no lines, so the next load makes no entry for
    // it.
    for (const auto& [type, rule] : settings.types)
        if (rule != settings.station) text += RuleLines(rule, "." + type);
    return WriteFileAtomically(dataFolder / kAlarmSettingsFile, text);
}

bool InsideClearingBand(const LimitPair& limits, double reading, double clearBandPercent) {
    // Without limits, or without a number, nothing can hold an alarm open, so the reading counts
    // as inside.
    if (!HasLimits(limits) || std::isnan(reading)) return true;
    // Limits 10 and 20 with a band of 10 percent give a margin of 1: readings from 11 to 19 are
    // inside, both ends included. A band of 0 leaves the limits themselves.
    const double margin = (limits.second - limits.first) * clearBandPercent / 100.0;
    return reading >= limits.first + margin && reading <= limits.second - margin;
}

}  // namespace kestal
