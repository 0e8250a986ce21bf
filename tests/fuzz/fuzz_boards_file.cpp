// The board catalogue, data/boards.json.
#include "catalogue/board_type.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kestal::board_type;
    const CatalogueFile file = ReadBoardsFile(kestal::fuzz::WriteInput("boards.json", data, size));
    // No part of a malformed file is used.
    if (!file.error.empty() && !file.types.empty()) abort();
    for (const BoardType& type : file.types) {
        for (const std::string& name : type.board_names) FindBoardTypeByName(file.types, name);
        ParamCount(file.types, type.index);
    }
    return 0;
}
