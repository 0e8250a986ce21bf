#pragma once
// UpstreamSettings: the unit each unit, and each group, is reached through, as the operator set it; and
// its file, data/upstream.ini of the station folder: UTF-8, lines "key=value" as the station's settings
// files are read (platform/settings_file.h), written whole and atomically:
//     unit.<unit id>=<upstream unit id>
//     group.<group name>=<upstream unit id>
// Units are kept by id, so a unit's name may change without touching the file; groups by name.
//
// A line of another shape (no '=', another key, an id or upstream that is no whole number, a group
// without a name) is damage: the first one is named with its line, the lines after it are still read,
// and the reader's caller keeps the file aside before it writes over it. A key given twice keeps its
// last value.
//
// Only what was set: whether it names units and groups that exist, and which upstream is in effect for
// each unit, is upstream_chains.h's.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "network/file_damage.h"

namespace kestal {

inline constexpr const char* kUpstreamFileName = "upstream.ini";

class UpstreamSettings {
public:
    std::optional<int> Unit(int id) const;
    std::optional<int> Group(const std::string& group) const;
    const std::map<int, int>& Units() const { return units_; }                 // unit id -> upstream id
    const std::map<std::string, int>& Groups() const { return groups_; }       // group -> upstream id
    // nullopt: no setting.
    void SetUnit(int id, std::optional<int> upstream);
    void SetGroup(const std::string& group, std::optional<int> upstream);
    bool Empty() const { return units_.empty() && groups_.empty(); }

    // The file's bytes: the units in ascending id, then the groups in byte order of their names.
    std::string Format() const;

    bool operator==(const UpstreamSettings&) const = default;

private:
    std::map<int, int> units_;
    std::map<std::string, int> groups_;
};

// A group name the file can hold as a key: not empty, no '=' and no line break in it, no blank or tab
// at either end (the reader trims them).
bool StorableGroupName(const std::string& group);

struct UpstreamFile {
    UpstreamSettings settings;
    // The line each entry kept was read from (1-based).
    std::map<int, int> unitLines;
    std::map<std::string, int> groupLines;
    std::optional<FileDamage> damage;  // the first damaged line
};

// A missing file gives no settings and no damage.
UpstreamFile ReadUpstreamFile(const std::filesystem::path& path);

}  // namespace kestal
