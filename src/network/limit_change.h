#pragma once
// The limits the operator saved in the limits dialog, as one change for the station core: the rows
// changed of one board type's limits (which every board of the type takes too) or of one unit's board,
// and the type's alarm rule when it changed.
#include <cstdint>
#include <optional>
#include <vector>

#include "model/alarm_settings.h"

namespace kestal {

struct LimitChange {
    struct Row {
        int param = 0;  // the parameter's position in the board type's parameters
        double lower = 0;
        double upper = 0;
    };

    int32_t type = 0;            // the board type, by its index in the catalogue
    std::optional<int> unitId;   // the unit whose board in `slot` takes the rows; none: the type's limits
    int slot = 0;
    std::vector<Row> rows;
    std::optional<AlarmRule> rule;  // the type's alarm rule, for every board of that type
};

}  // namespace kestal
