#pragma once
// How checked.ini and comments.ini name a unit's boards. Everywhere else a board is known by its slot;
// these two files, byte for byte as earlier stations wrote them, give a board by its position instead.
// Position n is the n-th of the unit's current boards in ascending slot: the boards the unit reports,
// which its board record (boards.txt) lists first, ahead of its former boards. Former boards take no
// position. The files' readers and writers convert through these functions alone, and these through one
// list built from the unit's current boards: when the station opens, the current boards its record
// names (RecordedBoards); afterwards the boards the unit was last found with.
#include <cstdint>
#include <string>
#include <vector>

#include "model/unit.h"

namespace kestal {

// checked.ini's entry of the unit: the positions of its polled boards, ascending.
std::vector<int32_t> PolledPositions(const Unit& unit);
// Polls the unit's boards at `positions` (an entry of checked.ini) and no others.
void SetPolledPositions(Unit& unit, const std::vector<int32_t>& positions);

// comments.ini's comments of the unit: one per position.
std::vector<std::string> CommentsByPosition(const Unit& unit);
// Gives each board the comment at its position in `comments` (the unit's comments in comments.ini);
// a board past their end keeps its comment, a comment past the last board is not taken.
void SetCommentsByPosition(Unit& unit, const std::vector<std::string>& comments);

}  // namespace kestal
