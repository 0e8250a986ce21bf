#include "store/rrd_create.h"

#include <rrd.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "store/rrd_error.h"

namespace kestal {

namespace fs = std::filesystem;

namespace {

// Less room than the largest database of a board type takes: what a write of one runs out of.
constexpr unsigned long long kRoomForADatabase = 1024 * 1024;

// Why RRDtool left no file in `folder`: the lack of room when the folder's file system has too little
// of it (or no free file entry), else that no file was made.
std::string MissingFileCause(const fs::path& folder) {
    struct statvfs room {};
    if (::statvfs(folder.empty() ? "." : folder.c_str(), &room) == 0 &&
        (static_cast<unsigned long long>(room.f_bavail) * room.f_frsize < kRoomForADatabase || room.f_favail == 0))
        return std::strerror(ENOSPC);
    return "RRDtool made no file";
}

}  // namespace

std::string CreateDatabaseFile(const fs::path& file, unsigned long step, std::time_t start,
                               const std::vector<std::string>& definitions, DiagLogger& log) {
    std::vector<const char*> argv;
    for (const std::string& d : definitions) argv.push_back(d.c_str());
    const int status = rrd_create_r2(file.c_str(), step, start, /*no_overwrite=*/1, /*sources=*/nullptr,
                                     /*template=*/nullptr, static_cast<int>(argv.size()), argv.data());
    const std::string error = TakeRrdError(log);
    if (status != 0 && !error.empty()) return error;
    std::error_code ec;
    if (status == 0 && fs::exists(file, ec)) return {};
    const std::string cause = MissingFileCause(file.parent_path());
    DIAG_LOG(log, warning) << "Cannot create " << file.string() << ": " << cause;
    return cause;
}

}  // namespace kestal
