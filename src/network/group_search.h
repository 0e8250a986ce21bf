#pragma once
// Searches over the groups of the network, shared by the node list and the window's view of it.
#include <optional>
#include <string>
#include <vector>

#include "network/node_param.h"

namespace kestal {

// The unit in the first group, in list order, that holds the id; null when none does.
const NodeParam* FindNodeIn(const std::vector<GroupParam>& groups, int id);
// True when a unit of any group has this name or this address.
bool NameOrAddressTaken(const std::vector<GroupParam>& groups, const std::string& ip, const std::string& name);
// The id of the first unit, in list order, with exactly this address.
std::optional<int> FindUnitByAddressIn(const std::vector<GroupParam>& groups, const std::string& ip);
// The id of the first unit, in list order, with exactly this name.
std::optional<int> FindUnitByNameIn(const std::vector<GroupParam>& groups, const std::string& name);
// The ids of the units, in list order and each once, whose address is `host` followed by a port
// (":" and digits): the units an address typed without its port may mean.
std::vector<int> FindUnitsByHostIn(const std::vector<GroupParam>& groups, const std::string& host);

}  // namespace kestal
