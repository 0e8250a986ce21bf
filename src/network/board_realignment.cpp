/*
 * Compares a unit's new board list with the boards just added, by slot, and derives where each
 * earlier board now stands. The constructor builds both position tables in one pass; the other
 * methods only read them.
 */
#include "network/board_realignment.h"

#include <algorithm>

namespace kestal {

BoardRealignment::BoardRealignment(const BoardList& now, const BoardList& added) : addedCount_(added.size()), newCount_(now.size()) {
    auto isAdded = [&added](const UnitBoard& board) {
        return std::any_of(added.begin(), added.end(), [&board](const UnitBoard& a) { return a.slot == board.slot; });
    };
    for (size_t i = 0; i < now.size(); ++i) {
        if (isAdded(now[i]))
            addedAt_.push_back(static_cast<int>(i));
        else
            moved_.push_back(i);
    }
}

std::vector<int> BoardRealignment::Polled(const std::vector<int>& positions) const {
    std::vector<int> polled;
    for (int position : positions) {
        if (position < 0) {
            polled.push_back(position);
            continue;
        }
        const size_t p = static_cast<size_t>(position);
        // With slots 1 and 3 known and slot 2 added, moved_ is {0, 2} and addedAt_ is {1}: polled
        // positions {-1, 1} become {-1, 2}, then {-1, 1, 2} once the added board joins.
        polled.push_back(static_cast<int>(p < OldCount() ? moved_[p] : p + addedCount_));
    }
    polled.insert(polled.end(), addedAt_.begin(), addedAt_.end());
    std::sort(polled.begin(), polled.end());
    // unique drops only neighbouring duplicates, hence the sort before it.
    polled.erase(std::unique(polled.begin(), polled.end()), polled.end());
    return polled;
}

}  // namespace kestal
