#pragma once
// BoardRealignment: where the boards a unit had go when a fetch adds boards to its list. Board
// positions are indexes into the list sorted by slot, so a board that appears in a lower slot shifts
// every board above it; whatever the station keeps by position (the polled positions, the comments,
// the readings of the poll under way) must follow its board. Pure arithmetic on positions.
#include <cstddef>
#include <utility>
#include <vector>

#include "catalogue/unit_boards.h"

namespace kestal {

class BoardRealignment {
public:
    // `now`: the unit's board list after the fetch; `added`: the boards the fetch added (by slot).
    BoardRealignment(const BoardList& now, const BoardList& added);

    // How many boards the list held before the fetch.
    size_t OldCount() const { return moved_.size(); }

    // The new position of the board that was at `oldPosition` (< OldCount()).
    size_t NewPosition(size_t oldPosition) const { return moved_[oldPosition]; }

    // Polled positions after the fetch: the old ones moved with their boards (a position past the old
    // list moves up by the number of boards added, a negative one stays), every added board polled,
    // ascending and each once.
    std::vector<int> Polled(const std::vector<int>& positions) const;

    // A sequence kept by position (one item per board) laid out by the new list: the old items at
    // their boards' new places, default items at the added boards' places, and items past the old
    // list (if any) appended after the new list's end.
    template <typename T>
    std::vector<T> Spread(std::vector<T> items) const {
        std::vector<T> spread(newCount_);
        for (size_t p = 0; p < OldCount() && p < items.size(); ++p) spread[moved_[p]] = std::move(items[p]);
        for (size_t p = OldCount(); p < items.size(); ++p) spread.push_back(std::move(items[p]));
        return spread;
    }

private:
    std::vector<size_t> moved_;   // new position per old position
    std::vector<int> addedAt_;    // new positions of the added boards, ascending
    size_t addedCount_ = 0;
    size_t newCount_ = 0;
};

}  // namespace kestal
