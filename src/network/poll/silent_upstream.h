#pragma once
// Which unit a silence is suppressed by: the topmost unit, at any depth of a silent unit's chain of
// upstreams (the units it is reached through), that is silent at the same poll.
#include <map>
#include <set>

namespace kestal {

// 0 when no unit above `id` is silent. `upstreams`: unit id -> the unit it is reached through.
int SilentUpstream(int id, const std::set<int>& silent, const std::map<int, int>& upstreams);

}  // namespace kestal
