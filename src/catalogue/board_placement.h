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

namespace kestal::board_placement {

inline constexpr const char* kRecordFileName = "boards.txt";

// A recorded board: (slot, type index). Pairs order by slot first, then by type index.
using RecordedBoard = std::pair<int, int32_t>;

// What a record file holds. `badLine` is the 1-based number of the first line that is not a decimal
// number (or the line of a slot left without its type, or a last line without its line end), 0 for a
// sound file; the boards before it are kept. A missing file is sound and empty.
struct RecordFile {
    std::vector<RecordedBoard> boards;
    int badLine = 0;
};

RecordFile ReadRecordFile(const std::filesystem::path& path);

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
