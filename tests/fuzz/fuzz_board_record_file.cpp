// A unit's board placement record, "<unit folder>/boards.txt".
#include "catalogue/board_placement.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kestal::board_placement;
    static const kestal::board_type::Catalogue catalogue{{.name = "Mux", .index = 7}, {.name = "Optics", .index = 2}};
    RecordFile file = ReadRecordFile(kestal::fuzz::WriteInput(kRecordFileName, data, size));
    CheckRecord(file, catalogue);
    FormatRecord(file.boards);
    // The unit now reports the boards the record names as current, but for the first: that one and
    // the rest of the record are former boards.
    std::vector<RecordedBoard> current = CurrentBoardsOf(file.boards);
    if (!current.empty()) current.erase(current.begin());
    FormerBoards(file.boards, current);
    return 0;
}
