#pragma once
// When a reading's alarm begins and ends, per board type, and the journal's own settings, kept in
// data/alarms.ini of the station folder:
//
//   begin_after=1         an alarm begins after this many polls in a row out of limits
//   end_after=1           ... and ends after this many polls in a row back inside the clearing band
//   clear_band=0          the clearing band, in percent of the limit span, taken off both limits
//   flap_changes=0        a reading (or, by the station's rule, a unit's answer) that changed state more
//   flap_polls=10         ... than flap_changes times in the last flap_polls polls flaps: one event
//                         "неустойчиво" while it does; 0 changes: off
//   begin_after.Блок питания=2  the same five for one board type (by its name in the catalogue)
//   retention_days=400    events that ended longer ago are removed when the station opens
//   sound=no              a sound for every new unacknowledged alarm (yes/no)
//
// The defaults (1, 1, 0) raise an alarm at the first reading out of limits and end it at the first
// back inside: the grid's own rule.
#include <filesystem>
#include <string>

#include "model/alarm_settings.h"
#include "model/limit_rules.h"
#include "platform/settings_file.h"

namespace kestal {

inline constexpr const char* kAlarmSettingsFile = "alarms.ini";
// The most polls a flapping rule looks back on (its history is one bit per poll in 64 bits).
inline constexpr int kMaxFlapPolls = 64;

LoadedSettings<AlarmSettings> LoadAlarmSettings(const std::filesystem::path& dataFolder);
// Writes the settings whole; false when the file could not be written.
bool SaveAlarmSettings(const std::filesystem::path& dataFolder, const AlarmSettings& settings);

// True when the reading lies inside the limits narrowed by the rule's clearing band on both sides.
bool InsideClearingBand(const LimitPair& limits, double reading, double clearBandPercent);

}  // namespace kestal
