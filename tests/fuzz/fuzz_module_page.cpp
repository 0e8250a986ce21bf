// The diagnostics page of an optical module, as a unit returns it in an octet string.
#include <cstdint>
#include <span>

#include "snmp/module_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kestal::DecodePage(std::span<const unsigned char>(data, size));
    return 0;
}
