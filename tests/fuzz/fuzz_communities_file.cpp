// The units' own communities, data/communities.ini.
#include "fuzz_support.h"
#include "network/unit_communities.h"

// Hands whatever entries the reader returns, even none, to the formatter; with no check here, a
// finding is a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const kestal::CommunitiesFile file =
        kestal::ReadCommunitiesFile(kestal::fuzz::WriteInput("communities.ini", data, size));
    kestal::FormatCommunitiesFile(file.entries);
    return 0;
}
