#pragma once
// Each unit's own SNMP timing, kept where the operator set one in the unit dialog, so that it survives
// a new node list and a restart.
//
// File: data/unit_snmp.ini of the station folder, lines "key=value" by unit id:
//     timeout_ms.<unit id>=N   the wait for one try, 50 to 60000 ms
//     retries.<unit id>=N      the tries after the first one, 0 to 10
// blanks around key and value ignored, blank lines and lines beginning with '#' or ';' skipped. A key
// a unit does not have takes the station's value (snmp.ini). A line of another shape, an id that is no
// number or a value out of range is damage: named with its line, the lines after it still read.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "model/snmp_settings.h"
#include "network/file_damage.h"

namespace kestal {

inline constexpr const char* kUnitSnmpFileName = "unit_snmp.ini";

// What the file holds for one unit: either value may be missing.
struct UnitSnmpEntry {
    std::optional<int> timeoutMs;
    std::optional<int> retries;
    bool operator==(const UnitSnmpEntry&) const = default;
};

using UnitSnmpEntries = std::map<int, UnitSnmpEntry>;  // by unit id

struct UnitSnmpFile {
    UnitSnmpEntries entries;
    std::optional<FileDamage> damage;  // the first damaged line
};

// A missing file gives no entries and no damage.
UnitSnmpFile ReadUnitSnmpFile(const std::filesystem::path& path);

// The file's bytes for these entries, in ascending id (timeout first).
std::string FormatUnitSnmpFile(const UnitSnmpEntries& entries);

// The unit's timing: the station's, with what the entry gives in its place.
SnmpTiming TimingOf(const UnitSnmpEntry& entry, const SnmpTiming& station);

}  // namespace kestal
