// The units' own SNMP timing, data/unit_snmp.ini.
#include "fuzz_support.h"
#include "network/unit_snmp_file.h"

// Formats the entries read, then passes each to TimingOf with a default SnmpTiming, so that odd
// parsed values reach that step too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const kestal::UnitSnmpFile file = kestal::ReadUnitSnmpFile(kestal::fuzz::WriteInput("unit_snmp.ini", data, size));
    kestal::FormatUnitSnmpFile(file.entries);
    for (const auto& [id, entry] : file.entries) kestal::TimingOf(entry, kestal::SnmpTiming{});
    return 0;
}
