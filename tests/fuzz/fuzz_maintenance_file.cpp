// The maintenance periods, data/maintenance.ini: read, written back, and each period asked whether it
// covers a time and when its occurrence ends.
#include "fuzz_support.h"
#include "model/maintenance_period.h"
#include "network/maintenance/maintenance_schedule.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const kestal::MaintenanceFile file =
        kestal::ReadMaintenanceFile(kestal::fuzz::WriteInput("maintenance.ini", data, size));
    kestal::FormatMaintenanceFile(file.periods, file.nextNumber);
    for (const kestal::MaintenancePeriod& period : file.periods) {
        kestal::Covers(period, 1'800'000'000);
        kestal::OccurrenceEnd(period, 1'800'000'000);
        kestal::MaintenanceWhenText(period);
    }
    return 0;
}
