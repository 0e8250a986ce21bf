#include "network/poll/silent_upstream.h"

#include <cstddef>

namespace kestal {

int SilentUpstream(int id, const std::set<int>& silent, const std::map<int, int>& upstreams) {
    int topmost = 0;
    int unit = id;
    // The chains are kept free of loops; the bound only guards against one that is not.
    for (std::size_t step = 0; step <= upstreams.size(); ++step) {
        const auto above = upstreams.find(unit);
        if (above == upstreams.end() || above->second == id) break;
        unit = above->second;
        if (silent.count(unit)) topmost = unit;
    }
    return topmost;
}

}  // namespace kestal
