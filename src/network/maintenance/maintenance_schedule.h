#pragma once
// The station's maintenance periods and their file, data/maintenance.ini of the station folder.
//
// The file is UTF-8, lines "key=value" as settings_file.h reads them, written whole and atomically:
//
//   next=4                               the number the next period added gets
//   period.3.unit=12                     the target: a unit by its id...
//   period.3.unit_name=Узел А            ...and its name when the period was set (it stays the unit's
//                                        period only while that id has that name),
//   period.3.group=Север                 or a group by its name,
//   period.3.all=yes                     or the whole network: exactly one of the three
//   period.3.from=2024-05-01 22:00       one-off: local start and end, "YYYY-MM-DD HH:MM[:SS]"
//   period.3.to=2024-05-02 02:00
//   period.3.days=fri,sat                weekly: the days an occurrence begins on (mon..sun, пн..вс)...
//   period.3.time=22:00-02:00            ...and its local times of day; an end before the start runs
//                                        into the next day
//   period.3.comment=замена платы        optional
//   period.3.by=ivanov                   the login name of who set it
//
// A period has either from and to or days and time. A period the reader cannot use (a key with no
// number, no target or two, a time that does not parse, an end not after the start) is damaged: the
// others are read, the operator is told (the file and the first damaged line), and the file is kept as
// "maintenance.ini.damaged" before the next write replaces it, so the damaged period is not lost unseen.
// Its number is not given again.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/maintenance_period.h"
#include "model/write_failures.h"
#include "network/file_damage.h"

namespace kestal {

inline constexpr const char* kMaintenanceFileName = "maintenance.ini";

struct MaintenanceFile {
    std::vector<MaintenancePeriod> periods;  // ascending number
    int nextNumber = 1;                      // past every number the file holds, damaged periods' too
    std::optional<FileDamage> damage;        // the first damaged line
    int damagedPeriods = 0;
};

// What adding or removing a period came to: the new period's number (adding), or the sentence that
// refused it (nothing then changed), or the file that could not be written (nothing then changed
// either).
struct MaintenanceChange {
    int number = 0;
    std::string refused;
    WriteFailures failures;
    bool Done() const { return refused.empty() && failures.count == 0; }
};

// A missing file gives no periods and no damage.
MaintenanceFile ReadMaintenanceFile(const std::filesystem::path& path);
std::string FormatMaintenanceFile(const std::vector<MaintenancePeriod>& periods, int nextNumber);

// The periods as the node list keeps them, and their file. A value: copied to undo a change whose
// file could not be written.
class MaintenanceSchedule {
public:
    MaintenanceSchedule() = default;
    explicit MaintenanceSchedule(std::filesystem::path file) : file_(std::move(file)) {}

    // Reads the file; the damage, if any, is returned for the caller to tell.
    std::optional<FileDamage> Read();
    // False until Read: a schedule not read writes nothing.
    bool Loaded() const { return loaded_; }

    const std::vector<MaintenancePeriod>& Periods() const { return periods_; }
    const MaintenancePeriod* Find(int number) const;
    // Adds the period under the next number, which it returns.
    int Add(MaintenancePeriod period);
    bool Remove(int number);
    // Removes the periods `drop` takes; true when any went.
    bool RemoveIf(const std::function<bool(const MaintenancePeriod&)>& drop);

    // Writes the whole file atomically (a damaged one kept beside it first); false when nothing was
    // written (not read, or the write failed).
    bool Write();
    const std::filesystem::path& File() const { return file_; }

private:
    std::filesystem::path file_;
    std::vector<MaintenancePeriod> periods_;
    int nextNumber_ = 1;
    bool loaded_ = false;
    bool damaged_ = false;
};

}  // namespace kestal
