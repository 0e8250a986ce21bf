#pragma once
// The board placement record of a unit: the file "boards.txt" in the unit's database folder, which lists
// which board type sat in which slot, two lines per board (slot, then type index, both decimal).
//
// It keeps the boards a unit no longer reports but whose databases are still on disk (former boards),
// and lets a poll notice that a board appeared in a slot that held one before. The unit's database
// record (UnitDb) owns the file; these functions hold the file format and the set arithmetic, and touch
// no file except the one they are asked to read.
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/board_type.h"

namespace kestal::board_placement {

inline constexpr const char* kRecordFileName = "boards.txt";

// The slots a unit has: a recorded board in any other slot is no board of a unit.
inline constexpr int kFirstSlot = 1;
inline constexpr int kLastSlot = 25;

// A recorded board: (slot, type index). Pairs order by slot first, then by type index.
using RecordedBoard = std::pair<int, int32_t>;

// What a record file holds: its boards up to the first damaged line, `badLine` (1-based), 0 for a sound
// file. A board that no unit can have says what is wrong with its line, as the operator reads it
// (`badWhat`, after "строка N") and as the log has it (`badLogged`, after "line N"); both are empty
// for a line that is no number. A missing file is sound and empty.
struct RecordFile {
    std::vector<RecordedBoard> boards;
    int badLine = 0;
    std::string badWhat;
    std::string badLogged;
};

// Reads the file's numbers: a line that is not a decimal number, a slot left without its type or a
// last line without its line end is damage.
RecordFile ReadRecordFile(const std::filesystem::path& path);

// Ends the record's boards at the first one that no unit can have: a slot outside kFirstSlot to
// kLastSlot, or a type index that `catalogue` does not list. Its line is damage, as a line that is no
// number: the boards before it are kept.
void CheckRecord(RecordFile& record, const board_type::Catalogue& catalogue);

// The boards the record lists as the unit's current ones. A record lists its current boards first, in
// ascending slot, then its former boards in ascending (slot, type). The file marks no boundary between
// them, so this takes the record's leading run in ascending slot: a board in the slot of the board
// taken before it (another type, a former board) is passed over, and the run ends at the first board
// in a lower slot. It begins with every current board, in their order; it may go on with former
// boards in slots above every current one (a pulled last board) until the unit is asked again.
std::vector<RecordedBoard> CurrentBoardsOf(const std::vector<RecordedBoard>& recorded);

// The file's text: each board's slot and type index, one per line, each line ended by "\n".
std::string FormatRecord(const std::vector<RecordedBoard>& boards);

// The boards of `recorded` that `current` does not hold, as a multiset difference: a pair recorded twice
// and reported once is former once. The result is sorted ascending.
std::vector<RecordedBoard> FormerBoards(std::vector<RecordedBoard> recorded,
                                        std::vector<RecordedBoard> current);

// The operator's message for a board that appeared in a slot that already had one.
std::string MovedBoardMessage(int slot);

}  // namespace kestal::board_placement
