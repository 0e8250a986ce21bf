#pragma once
// Creating a database file with RRDtool. RRDtool 1.7 does not tell a file it could not write (on a full
// disk its write fails, it removes its temporary file and returns 0, or fails without a text): a
// creation that left no file is a failure here, named by its cause as far as the folder tells it.
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/diag_log.h"

namespace kestal {

// Creates `file` (an existing one is left as it is) with `definitions` (data sources and archives).
// "" when the file is there; otherwise the reason, for the operator (also in `log`).
std::string CreateDatabaseFile(const std::filesystem::path& file, unsigned long step, std::time_t start,
                               const std::vector<std::string>& definitions, DiagLogger& log);

}  // namespace kestal
