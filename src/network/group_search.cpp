#include "network/group_search.h"

#include <algorithm>

namespace kestal {

namespace {

// The id of the first unit, in list order, for which `matches(node)` holds.
template <class Match>
std::optional<int> FindFirst(const std::vector<GroupParam>& groups, Match matches) {
    for (const GroupParam& group : groups) {
        for (const auto& [id, node] : group.nodes) {
            if (matches(node)) return id;
        }
    }
    return std::nullopt;
}

}  // namespace

const NodeParam* FindNodeIn(const std::vector<GroupParam>& groups, int id) {
    for (const GroupParam& group : groups) {
        auto found = group.nodes.find(id);
        // Points into `groups`; it is good only while that vector and its nodes stay unchanged.
        if (found != group.nodes.end()) return &found->second;
    }
    return nullptr;
}

bool NameOrAddressTaken(const std::vector<GroupParam>& groups, const std::string& ip, const std::string& name) {
    // Either match is enough, and the two may come from different units.
    return FindFirst(groups, [&](const NodeParam& node) { return node.name == name || node.ip == ip; }).has_value();
}

std::optional<int> FindUnitByAddressIn(const std::vector<GroupParam>& groups, const std::string& ip) {
    return FindFirst(groups, [&](const NodeParam& node) { return node.ip == ip; });
}

std::optional<int> FindUnitByNameIn(const std::vector<GroupParam>& groups, const std::string& name) {
    return FindFirst(groups, [&](const NodeParam& node) { return node.name == name; });
}

std::vector<int> FindUnitsByHostIn(const std::vector<GroupParam>& groups, const std::string& host) {
    const auto withPort = [&host](const std::string& ip) {
        if (host.empty() || ip.size() <= host.size() + 1 || ip.compare(0, host.size(), host) != 0 ||
            ip[host.size()] != ':')
            return false;
        return std::all_of(ip.begin() + host.size() + 1, ip.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // One id may turn up in several groups, so each match is looked up here before it is appended;
    // this keeps the order of first appearance.
    std::vector<int> ids;
    for (const GroupParam& group : groups)
        for (const auto& [id, node] : group.nodes)
            if (withPort(node.ip) && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    return ids;
}

}  // namespace kestal
