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
    if (!record.badLine) record.badLine = cutLine;
    return record;
}

std::vector<RecordedBoard> CurrentBoardsOf(const std::vector<RecordedBoard>& recorded) {
    std::vector<RecordedBoard> current;
    for (const RecordedBoard& board : recorded) {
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
