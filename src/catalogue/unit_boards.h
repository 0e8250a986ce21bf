#pragma once
// The station's plain data about the boards of a unit and what they read: shared by the SNMP layer,
// which fills them, the store, which writes them, and the node list, which pairs them with its units.
// Value types only; a board's type points into the catalogue that the node list owns.
#include <cstdint>
#include <map>
#include <vector>

#include "catalogue/board_type.h"

namespace kestal {

// A known board of a unit: its slot and its catalogue type (owned by the catalogue).
struct UnitBoard {
    int slot = 0;
    const board_type::BoardType* type = nullptr;

    bool operator==(const UnitBoard&) const = default;
};

// A unit's boards in board order (sorted by slot): a board's index here is its board position.
using BoardList = std::vector<UnitBoard>;

// One reading per parameter of the board's type (ten module values for an optical board).
using BoardReadings = std::vector<double>;

// The readings of one unit: one element per board position, empty for a board not polled.
using UnitReadings = std::vector<BoardReadings>;

// One poll: one entry per unit in ascending id; an entry is empty when the unit gave no readings.
using PollResult = std::vector<UnitReadings>;

// The polled board positions per unit id.
using PolledBoards = std::map<int, std::vector<int32_t>>;

}  // namespace kestal
