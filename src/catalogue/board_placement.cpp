#include "catalogue/board_placement.h"

#include <algorithm>
#include <iterator>

#include "platform/text_file.h"

namespace kestal::board_placement {

namespace {

bool IsBlank(const std::string& line) {
    return line.find_first_not_of(" \t") == std::string::npos;
}

}  // namespace

RecordFile ReadRecordFile(const std::filesystem::path& path) {
    RecordFile record;
    std::optional<std::vector<std::string>> lines = ReadLines(path);
    if (!lines) return record;
    // Blank lines at the end are left by hand edits; they carry no board.
    while (!lines->empty() && IsBlank(lines->back())) lines->pop_back();
    for (size_t i = 0; i < lines->size(); i += 2) {
        std::optional<int> slot = ParseLeadingInt((*lines)[i]);
        if (!slot) {
            record.badLine = static_cast<int>(i) + 1;
            break;
        }
        if (i + 1 >= lines->size()) {  // a slot without its type
            record.badLine = static_cast<int>(i) + 1;
            break;
        }
        std::optional<int> type = ParseLeadingInt((*lines)[i + 1]);
        if (!type) {
            record.badLine = static_cast<int>(i) + 2;
            break;
        }
        record.boards.emplace_back(*slot, *type);
    }
    return record;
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
