// The polled-boards file, data/checked.ini.
#include "fuzz_support.h"
#include "network/side_files.h"

// Formats the entries parsed from the input back to text, but skips this when the reader reports
// no file present.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const kestal::CheckedFile file = kestal::ReadCheckedFile(kestal::fuzz::WriteInput("checked.ini", data, size));
    if (file.present) kestal::FormatCheckedFile(file.entries);
    return 0;
}
