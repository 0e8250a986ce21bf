// The units' upstreams, data/upstream.ini: read and written back.
#include "fuzz_support.h"
#include "network/upstream/upstream_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const kestal::UpstreamFile file = kestal::ReadUpstreamFile(kestal::fuzz::WriteInput("upstream.ini", data, size));
    file.settings.Format();
    return 0;
}
