// The node list file, data/data.ini.
#include "fuzz_support.h"
#include "network/node_list_file.h"

// Aborts if an input yields a negative maxId, then formats the groups read, so parser output also
// exercises the formatter.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const kestal::NodeListFile file = kestal::ReadNodeListFile(kestal::fuzz::WriteInput("data.ini", data, size));
    if (file.maxId < 0) abort();
    kestal::FormatNodeListFile(file.groups);
    return 0;
}
