#pragma once
// What the store reads of a database's INFO: the exact time of its last update and the last value given
// to each data source. The caching daemon answers INFO for a database it keeps from the file (once its
// pending updates are written there), while its LAST answers only the start of the step the last
// update fell in: what an update is compared with is INFO's time.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/diag_log.h"

struct rrd_info_t;

namespace kestal {

struct DatabaseInfo {
    long long lastUpdate = -1;                       // seconds since 1970; -1 when INFO gave none
    std::map<std::string, std::string> lastValues;  // by data source, as the last update gave it ("12.5", "U")
};

// Reads INFO's list (which stays the caller's to free).
DatabaseInfo ReadDatabaseInfo(const rrd_info_t* info);

// The INFO of a database file of this machine; none when RRDtool cannot read it.
std::optional<DatabaseInfo> FileInfo(const std::filesystem::path& file, DiagLogger& log);

}  // namespace kestal
