#pragma once
// One row of the list a poll leaves: a reading outside its board's limits, or a unit that answered no
// request of the poll. Data only: the window's grid, its tray and notifications and kestal-cli make the
// words.
#include <ctime>
#include <string>

#include "model/limit_rules.h"

namespace kestal {

struct OutOfLimitRow {
    enum class Kind { Reading, SilentUnit };

    Kind kind = Kind::Reading;
    int unitId = 0;
    std::string unitName;   // empty when no group holds the unit
    int slot = 0;           // the board's slot; 0 for a silent unit
    std::string parameter;  // the parameter's label; empty for a silent unit
    double value = 0;       // the reading
    LimitPair limits{0, 0};
    std::time_t time = 0;   // when the poll ended
    int param = -1;         // the parameter's position in its board type; -1 for a silent unit
    // Its journal event needs no acknowledgement (suppressed by an upstream, begun under maintenance):
    // it is shown, but rings nothing and is told to nobody.
    bool quiet = false;

    bool operator==(const OutOfLimitRow&) const = default;
};

}  // namespace kestal
