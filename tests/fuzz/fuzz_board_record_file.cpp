// A unit's board placement record, "<unit folder>/boards.txt".
#include "catalogue/board_placement.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kestal::board_placement;
    const RecordFile file = ReadRecordFile(kestal::fuzz::WriteInput(kRecordFileName, data, size));
    FormatRecord(file.boards);
    // A unit that now reports the first recorded board only: the others are former boards.
    std::vector<RecordedBoard> current;
    if (!file.boards.empty()) current.push_back(file.boards.front());
    FormerBoards(file.boards, current);
    return 0;
}
