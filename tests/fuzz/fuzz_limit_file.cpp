// A limit file, "<unit folder>/<slot>.txt" or "<rrd folder>/<index>.txt", read for a type of a small
// catalogue: three parameters of type 2, ten module values of the optical type 3.
#include "fuzz_support.h"
#include "store/limits.h"

namespace {

kestal::board_type::Catalogue Catalogue() {
    using kestal::board_type::BoardParam;
    kestal::board_type::BoardType mux{.name = "Mux", .index = 2, .board_names = {"MUX-16"}};
    for (const char* name : {"a", "b", "c"}) mux.params.push_back(BoardParam{".5.0", name, name, "", "GAUGE", "", 10.0});
    kestal::board_type::BoardType optics{.name = "Optics", .index = 3, .sfp = true, .board_names = {"OPT-2"}};
    for (int i = 0; i < 10; ++i) optics.params.push_back(BoardParam{"", "m" + std::to_string(i), "", "", "GAUGE", "", {}});
    return {mux, optics};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const kestal::board_type::Catalogue catalogue = Catalogue();
    const kestal::LimitFile file = kestal::ReadLimitFile(kestal::fuzz::WriteInput("2.txt", data, size), 2, catalogue);
    for (const kestal::LimitPair& pair : file.limits) kestal::IsOutOfLimits(pair, 1.0);
    kestal::FormatLimitFile(2, file.limits);
    return 0;
}
