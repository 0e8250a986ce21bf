#pragma once
// Reading a network map exported by the network management program: an INI-like text in three
// sections. "[Common]" (the first line) says whether the text is UTF-8 ("encode=utf8" before
// "[AreaNodes]"); "[GroupNodes]" names the groups ("Name[i]=..." lines); "[DevNodes]" lists the devices,
// each read by position from its "IP[i]=" line: address, name, two lines not read, kind, and later its
// "Parent[i]=" line naming its group. Only devices of kind "1" are units of the monitored family.
//
// A map without "encode=utf8" is Windows-1251 text. In a UTF-8 map the names lose the characters that
// Windows-1251 cannot hold, as every name does when the node list is stored.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "network/node_param.h"

namespace kestal {

// The value of a key line: everything after its first "]" and the character that follows it, with
// path characters (/ \ > < * ? | " :) replaced by blanks. A line without "]" gives the line without its
// first character. nullopt for a line that has no value: an empty line, or one whose first "]" is its
// last character.
std::optional<std::string> MapValue(std::string_view line);

struct ImportedMap {
    std::vector<GroupParam> groups;  // every group of the map, also those without units
    int maxId = -1;                  // the id counter minus 1
};

struct MapImportResult {
    std::optional<ImportedMap> map;  // nullopt when the map cannot be used
    std::string error;               // then: the message for the operator, naming the line (UTF-8)
};

// Reads the map. Group names are made unique ("X", "X(1)", "X(2)"), unit names unique over all groups
// ("A", "A (1)", "A (1) (2)"), as each names the unit's database folder; ids run 0, 1, 2, ... in file order over the devices of kind "1"
// whose address is new, also over those whose group does not exist (they are dropped). A map that
// cannot be opened, that ends before its sections or a device record end, or that has a line without
// a value where a value is read, is not used.
MapImportResult ReadNetworkMap(const std::filesystem::path& path);

// Removes every group without units; true when any was removed.
bool RemoveEmptyGroups(std::vector<GroupParam>& groups);

}  // namespace kestal
