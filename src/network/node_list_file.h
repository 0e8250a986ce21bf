#pragma once
// The node list file data/data.ini: for every group the marker line "[GroupNode]" and the group's
// name, then three lines per unit in ascending id: id, address, name. Windows-1251, CR LF, no header.
// Only lines in the place of an id are tested for the marker (searched for, not compared), so names
// and addresses holding "[GroupNode]" read back as they are.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "network/file_damage.h"
#include "network/node_param.h"

namespace kestal {

// The file's name in the station's data folder.
inline constexpr const char* kNodeListFileName = "data.ini";

struct NodeListFile {
    std::vector<GroupParam> groups;
    int maxId = 0;  // the largest id read, never below 0
    // Set when the file is damaged: a first line without the marker (nothing is read then), an id
    // line that holds no 32-bit number (that unit's three lines are skipped, the rest is read), or a
    // file that ends inside a unit's three lines (the unit is read with what is there), lines parted by
    // CR alone, or something in the file's place that is no file (nothing is read then). Blank lines at
    // the end are no damage.
    std::optional<FileDamage> damage;
};

// Reads the file. A missing or empty file gives an empty list without damage.
NodeListFile ReadNodeListFile(const std::filesystem::path& path);

// The file's bytes for these groups.
std::string FormatNodeListFile(const std::vector<GroupParam>& groups);

}  // namespace kestal
