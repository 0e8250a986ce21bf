#pragma once
// Each unit's own SNMP community, kept where it differs from the station's default, so that a community
// the operator saved survives a new node list and a restart.
//
// File: data/communities.ini of the station folder, UTF-8, one line "<unit id>=<community>" per unit;
// blank lines and lines beginning with '#' or ';' are ignored. The community is everything after the
// first '=', blanks included. Communities are credentials: the file is written atomically with mode 0600
// and its contents never reach the log or a message (damage is named by its line number only).
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "network/file_damage.h"

namespace kestal {

inline constexpr const char* kCommunitiesFileName = "communities.ini";

using UnitCommunities = std::map<int, std::string>;  // by unit id

struct CommunitiesFile {
    UnitCommunities entries;
    // The first line that is not "<id>=<community>" with a number for the id and a community that is
    // not empty; the lines after it are still read.
    std::optional<FileDamage> damage;
};

// A missing file gives no entries and no damage.
CommunitiesFile ReadCommunitiesFile(const std::filesystem::path& path);

// The file's bytes for these entries, in ascending id.
std::string FormatCommunitiesFile(const UnitCommunities& entries);

// False for a community the file cannot hold: empty, or with a line break or a NUL byte.
bool StorableCommunity(const std::string& community);

}  // namespace kestal
