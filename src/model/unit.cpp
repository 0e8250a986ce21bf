/*
 * Answers questions about a unit's boards from its slot-keyed map; the lists come out in ascending
 * slot order because std::map iterates that way, without a sort.
 */
#include "model/unit.h"

namespace kestal {

const BoardState* FindBoard(const Unit& unit, int slot) {
    auto found = unit.boards.find(slot);
    // The pointer aims into the unit's own map, so it must not outlive that entry.
    return found == unit.boards.end() ? nullptr : &found->second;
}

BoardList CurrentBoards(const Unit& unit) {
    BoardList boards;
    for (const auto& [slot, board] : unit.boards) boards.push_back(UnitBoard{slot, board.type});
    return boards;
}

std::set<int> PolledSlotsOf(const Unit& unit) {
    std::set<int> slots;
    for (const auto& [slot, board] : unit.boards)
        if (board.polled) slots.insert(slot);
    return slots;
}

}  // namespace kestal
