#pragma once
// The alarm journal's rules and settings as values: when a reading's alarm begins and ends (the
// station's rule and each board type's own), how long ended events are kept, and whether new alarms
// sound. journal/alarm_rules.h reads and writes them (data/alarms.ini).
#include <map>
#include <string>

namespace kestal {

struct AlarmRule {
    int beginAfter = 1;
    int endAfter = 1;
    double clearBand = 0;  // percent of the span, 0..50
    // Flapping: more than `flapChanges` changes of state within the last `flapPolls` polls make one
    // lasting event instead of one per change; 0 changes: never.
    int flapChanges = 0;
    int flapPolls = 10;

    bool Flaps() const { return flapChanges > 0; }

    bool operator==(const AlarmRule&) const = default;
};

struct AlarmSettings {
    AlarmRule station;
    std::map<std::string, AlarmRule> types;  // by board type name
    int retentionDays = 400;
    bool sound = false;

    // The board type's own rule, else the station's.
    const AlarmRule& RuleOf(const std::string& typeName) const;
};

}  // namespace kestal
