/*
 * Converts a unit's board list between its stored text and (slot, type index) pairs, and separates
 * current pairs from former ones. CheckRecord works on what ReadRecordFile returned, since it
 * derives line numbers from a board's position in the list. CurrentBoardsOf depends on the order
 * in which the pairs were recorded, while FormerBoards sorts its own copies and so takes both
 * lists in any order.
 */
#include "catalogue/board_placement.h"

#include <algorithm>
#include <iterator>

#include "platform/text_file.h"

namespace kestal::board_placement {

RecordFile ReadRecordFile(const std::filesystem::path& path) {
    RecordFile record;
    int cutLine = 0;
    std::optional<std::vector<std::string>> lines = ReadNumberLines(path, cutLine);
    if (!lines) return record;
    record.boards = ReadNumberPairs<int>(*lines, 0, ParseLeadingInt, record.badLine);
    // Damage met among the pairs wins; the cut line counts only when they left badLine at 0.
    if (!record.badLine) record.badLine = cutLine;
    return record;
}

void CheckRecord(RecordFile& record, const board_type::Catalogue& catalogue) {
    for (size_t i = 0; i < record.boards.size(); ++i) {
        // Board i stands on lines 2i+1 (slot) and 2i+2 (type): every line before the damage is a pair.
        const auto [slot, index] = record.boards[i];
        if (slot < kFirstSlot || slot > kLastSlot) {
            record.badLine = static_cast<int>(2 * i + 1);
            record.badWhat = "называет место " + std::to_string(slot) + ", а места блока — от " +
                             std::to_string(kFirstSlot) + " до " + std::to_string(kLastSlot);
            record.badLogged = "names slot " + std::to_string(slot);
        } else if (!board_type::FindBoardTypeByIndex(catalogue, index)) {
            record.badLine = static_cast<int>(2 * i + 2);
            record.badWhat = "называет тип платы " + std::to_string(index) + ", которого нет в каталоге плат boards.json";
            record.badLogged = "names board type " + std::to_string(index) + ", which the catalogue does not list";
        } else {
            continue;
        }
        record.boards.resize(i);
        return;
    }
}

std::vector<RecordedBoard> CurrentBoardsOf(const std::vector<RecordedBoard>& recorded) {
    std::vector<RecordedBoard> current;
    for (const RecordedBoard& board : recorded) {
        // Recorded (1,5), (3,2), (3,7), (2,4) give (1,5), (3,2): the second slot 3 is skipped and
        // slot 2 ends the run.
        if (!current.empty() && board.first < current.back().first) break;
        if (current.empty() || board.first > current.back().first) current.push_back(board);
    }
    return current;
}

std::string FormatRecord(const std::vector<RecordedBoard>& boards) {
    std::string text;
    for (const auto& [slot, type] : boards) {
        text += std::to_string(slot);
        text += '\n';
        text += std::to_string(type);
        text += '\n';
    }
    return text;
}

std::vector<RecordedBoard> FormerBoards(std::vector<RecordedBoard> recorded,
                                        std::vector<RecordedBoard> current) {
    // set_difference requires both ranges sorted in the same order.
    std::sort(recorded.begin(), recorded.end());
    std::sort(current.begin(), current.end());
    std::vector<RecordedBoard> former;
    std::set_difference(recorded.begin(), recorded.end(), current.begin(), current.end(),
                        std::back_inserter(former));
    return former;
}

std::string MovedBoardMessage(int slot) {
    return "Плата на месте " + std::to_string(slot) + " была переставлена!";
}

}  // namespace kestal::board_placement
