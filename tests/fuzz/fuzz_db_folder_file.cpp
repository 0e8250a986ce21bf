// The database folder setting, data/config.ini.
#include "fuzz_support.h"
#include "network/side_files.h"

// Passes the folder read from the input straight to the formatter, even when it comes back empty.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string folder = kestal::ReadDbFolderFile(kestal::fuzz::WriteInput("config.ini", data, size));
    kestal::FormatDbFolderFile(folder);
    return 0;
}
