// The SNMP settings file, data/snmp.ini.
#include "fuzz_support.h"
#include "snmp/snmp_settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The loader is given only the folder, so the file name here must match.
    kestal::fuzz::WriteInput("snmp.ini", data, size);
    const kestal::SnmpSettings settings = kestal::LoadSnmpSettings(kestal::fuzz::PrivateFolder()).values;
    // Whatever the input holds, a count of 0 or above the maximum ends the run.
    if (settings.concurrentUnits < 1 || settings.concurrentUnits > kestal::kMaxConcurrentUnits) abort();
    return 0;
}
