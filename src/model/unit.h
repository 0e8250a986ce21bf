#pragma once
// One monitored unit as the station keeps it: what the node list file says of it (id, name, address,
// group), whether its model is known, and its current boards keyed by slot with everything kept per
// board. Plain values; the node list holds one per unit id. The boards it had once (former boards,
// known by slot and type) are kept with their databases, by the store.
#include <map>
#include <set>
#include <string>

#include "model/unit_boards.h"

namespace kestal {

// What the station keeps for a current board of a unit.
struct BoardState {
    const board_type::BoardType* type = nullptr;
    bool polled = true;          // read by every poll
    std::string comment;         // the operator's comment
    BoardReadings lastReadings;  // the latest readings taken by a poll or a board read; empty when none
};

struct Unit {
    int id = 0;
    std::string name;     // shown in the tree; also names the unit's database folder
    std::string address;  // as typed or imported, not normalised
    std::string group;
    bool modelKnown = false;                // the unit answered and told its model
    std::map<int, BoardState> boards;       // the current boards, by slot
};

// The unit's current board in `slot`; null when it has none there.
const BoardState* FindBoard(const Unit& unit, int slot);
// The unit's current boards sorted by slot.
BoardList CurrentBoards(const Unit& unit);
// The slots of the unit's polled boards.
std::set<int> PolledSlotsOf(const Unit& unit);

}  // namespace kestal
