#pragma once
// A compact text of groups for comparing whole lists in one assertion:
// "North{7=10.0.0.5,Station 1|12=10.0.0.9,Station 2} South{}".
#include <string>
#include <vector>

#include "network/node_param.h"

namespace kestal::testing {

inline std::string DescribeGroups(const std::vector<GroupParam>& groups) {
    std::string text;
    for (const GroupParam& group : groups) {
        if (!text.empty()) text += ' ';
        text += group.name + "{";
        bool first = true;
        for (const auto& [id, node] : group.nodes) {
            if (!first) text += '|';
            first = false;
            text += std::to_string(id) + "=" + node.ip + "," + node.name;
        }
        text += "}";
    }
    return text;
}

}  // namespace kestal::testing
