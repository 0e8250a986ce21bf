#pragma once
// The upstream units in effect, and the checks a setting passes before it is stored.
//
// From what was set (UpstreamSettings) and the groups of the network follows the unit each unit is
// reached through: its own setting, else its group's (the first group, in list order, that holds the
// unit). A group's setting never applies to its upstream unit itself, which may sit in the group it
// serves.
//
// A setting is refused, the settings unchanged, when it names a unit, a group or an upstream the
// network does not hold, a unit as its own upstream, or when the upstreams in effect after it would
// form a chain that closes on itself (A through B through C through A), also through a group's
// setting. The refusals are sentences for the operator.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "network/file_damage.h"
#include "network/node_param.h"
#include "network/upstream/upstream_settings.h"

namespace kestal {

// The upstream in effect of every unit of `groups` that has one: unit id -> upstream id.
std::map<int, int> EffectiveUpstreams(const UpstreamSettings& settings, const std::vector<GroupParam>& groups);

// The units of a chain of `effective` that closes on itself, each once, in the chain's order (each
// reached through the next, the last through the first). The chain begins with its first unit whose
// upstream differs from `before` (the unit whose change closed it), else with its smallest id. Empty
// when no chain closes.
std::vector<int> ClosedChain(const std::map<int, int>& effective, const std::map<int, int>& before = {});

// What a setting would give: the refusal (empty when it may be stored), and the settings and
// upstreams in effect with it.
struct UpstreamCheck {
    std::string refusal;
    UpstreamSettings settings;
    std::map<int, int> effective;
};

// `effective`: the upstreams in effect now, with `settings`.
UpstreamCheck CheckUnitUpstream(const UpstreamSettings& settings, const std::map<int, int>& effective,
                                const std::vector<GroupParam>& groups, int id, std::optional<int> upstream);
UpstreamCheck CheckGroupUpstream(const UpstreamSettings& settings, const std::map<int, int>& effective,
                                 const std::vector<GroupParam>& groups, const std::string& group,
                                 std::optional<int> upstream);

// Where each entry of the settings was read from (1-based lines; entries not listed count as line 0).
struct UpstreamLines {
    std::map<int, int> units;
    std::map<std::string, int> groups;
};

// Settings read from the file, or carried through a map import, made sound for `groups`: drops every
// entry that a check above would refuse (an unknown unit, group or upstream, a unit as its own
// upstream) and, while a chain closes, the entry of the chain read last. Returns, in line order, each
// entry dropped: its line and why (a phrase for the operator).
std::vector<FileDamage> DropUnsoundUpstreams(UpstreamSettings& settings, const UpstreamLines& lines,
                                             const std::vector<GroupParam>& groups);

}  // namespace kestal
