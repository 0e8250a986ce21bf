#pragma once
// The monitored network as the station keeps it: groups of units, each unit keyed by a numeric id.
// Plain values, copied freely (the tree keeps copies of them in its rows). All text is UTF-8; the
// node list file and the side files hold it in Windows-1251.
#include <map>
#include <string>
#include <vector>

namespace kestal {

// The group that units added by hand go into.
inline constexpr const char* kUserGroupName = "Пользовательские";

// One unit.
struct NodeParam {
    int id = 0;
    std::string ip;     // as typed or imported, not normalised
    std::string name;   // shown in the tree; also names the unit's database folder
    std::string group;  // the group's name when read from the node list file; empty right after an import
    std::vector<std::string> comments;  // one per board of the unit, in board position order
};

// One group: its name and its units in ascending id.
struct GroupParam {
    std::string name;
    std::map<int, NodeParam> nodes;
};

}  // namespace kestal
