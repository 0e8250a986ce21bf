#pragma once
// The station's plain data about the boards of a unit and what they read: shared by the SNMP layer,
// which fills them, the store, which writes them, and the node list, which keeps them with its units.
// Value types only; a board's type points into the catalogue that the node list owns.
//
// A board is known by its unit and its slot (a former board by its slot and its type), never by its
// place in a list: readings, polled boards and requests name the slot.
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "catalogue/board_type.h"

namespace kestal {

// A known board of a unit: its slot and its catalogue type (owned by the catalogue).
struct UnitBoard {
    int slot = 0;
    const board_type::BoardType* type = nullptr;

    bool operator==(const UnitBoard&) const = default;
};

// A unit's boards sorted by slot.
using BoardList = std::vector<UnitBoard>;

// One reading per parameter of the board's type (ten module values for an optical board).
using BoardReadings = std::vector<double>;

// The readings of one unit's boards, by slot; a board not polled has no entry.
using UnitReadings = std::map<int, BoardReadings>;

// One poll: the readings of every unit that gave some, by unit id.
using PollResult = std::map<int, UnitReadings>;

// The slots of the boards polled, per unit id.
using PolledSlots = std::map<int, std::set<int>>;

// Names a board of a unit's history: a current board by its slot, a former board by its slot and type.
struct BoardKey {
    // The type index that names the board current in the slot, whatever its type.
    static constexpr int32_t kCurrentBoard = -1;

    int slot = 0;
    int32_t typeIndex = kCurrentBoard;  // a former board's type; kCurrentBoard: the slot's current board

    // True for the board current in the slot; false for a former board of the slot.
    bool Current() const { return typeIndex == kCurrentBoard; }
    bool operator==(const BoardKey&) const = default;
};

}  // namespace kestal
