/*
 * Creates one empty RRDtool database per board type in a temporary file, keeps its bytes in memory
 * by type index and writes them out again for each new board. Copy reads the map without a lock,
 * so Prepare must be done with it before copies start on other threads. A copy is completed under
 * a temporary name and then linked to its final one, so a half-written database never appears
 * there.
 */
#include "store/database_templates.h"

#include <fcntl.h>
#include <rrd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <utility>

#include "platform/atomic_file.h"
#include "platform/text_file.h"

namespace kestal {

namespace fs = std::filesystem;

namespace {

// The heartbeat of 1200 s is two steps of 600 s, so one missed update does not yet make the value
// unknown; U:U sets no minimum or maximum.
constexpr const char* kDataSourceTail = ":1200:U:U";
// At 600 s a step the rows span 10 minutes, 1 hour, 4 hours and 7 days, and the archives reach
// back 1 hour, 7 days, about 61 days and 1134 days. The factor 0.999 lets a row have a value even
// when nearly all its steps are unknown.
constexpr const char* kArchives[] = {
    "RRA:MAX:0.999:1:6",
    "RRA:AVERAGE:0.999:6:168",
    "RRA:AVERAGE:0.999:24:365",
    "RRA:AVERAGE:0.999:1008:162",
};

std::string ErrnoText(const fs::path& path, int error) { return path.string() + ": " + std::strerror(error); }

}  // namespace

std::vector<std::string> DatabaseDefinitions(const board_type::BoardType& type) {
    std::vector<std::string> definitions;
    for (const board_type::BoardParam& param : type.params)
        definitions.push_back("DS:" + param.name + ":" + param.source_type + kDataSourceTail);
    definitions.insert(definitions.end(), std::begin(kArchives), std::end(kArchives));
    return definitions;
}

DatabaseTemplates::DatabaseTemplates(fs::path folder, std::time_t start) : folder_(std::move(folder)), start_(start) {}

bool DatabaseTemplates::Prepare(const board_type::BoardType& type, std::string* error) {
    // Only a success is stored, so a type that failed is tried again at the next call.
    if (bytes_.count(type.index)) return true;
    std::string name = (folder_ / ".kestal-XXXXXX").string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        if (error) *error = ErrnoText(folder_, errno);
        return false;
    }
    ::close(fd);
    ::unlink(name.c_str());  // RRDtool creates it itself
    const std::vector<std::string> definitions = DatabaseDefinitions(type);
    // These pointers borrow from `definitions`, which must stay unchanged until RRDtool returns.
    std::vector<const char*> argv;
    for (const std::string& d : definitions) argv.push_back(d.c_str());
    const int status = rrd_create_r2(name.c_str(), kDatabaseStep, start_, /*no_overwrite=*/1, nullptr, nullptr,
                                     static_cast<int>(argv.size()), argv.data());
    // The text belongs to RRDtool, so it is copied into `error` before rrd_clear_error wipes it.
    const char* why = rrd_get_error();
    if (status != 0 && error) *error = why ? why : "RRDtool could not create " + name;
    rrd_clear_error();
    std::optional<std::string> bytes = status == 0 ? ReadWholeFile(name) : std::nullopt;
    ::unlink(name.c_str());
    if (!bytes || bytes->empty()) return false;
    bytes_.emplace(type.index, std::move(*bytes));
    return true;
}

bool DatabaseTemplates::Copy(const board_type::BoardType& type, const fs::path& database, std::string* error) const {
    const auto bytes = bytes_.find(type.index);
    if (bytes == bytes_.end()) {
        if (error) *error = database.string() + ": no template of its type";
        return false;
    }
    // The temporary file lies in the database's own folder because a hard link cannot cross file
    // systems.
    std::string temporary = (database.parent_path() / ".kestal-XXXXXX").string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        if (error) *error = ErrnoText(database, errno);
        return false;
    }
    // mkstemp makes the file readable by its owner alone, hence the chmod. The first failure is
    // kept; close is checked too, as it may be the first to report a failed write.
    int failure = ::fchmod(fd, 0644) == 0 && WriteAll(fd, bytes->second) ? 0 : errno;
    if (::close(fd) != 0 && failure == 0) failure = errno;
    // A link is made only where no file is: an existing database is never replaced.
    if (failure == 0 && ::link(temporary.c_str(), database.c_str()) != 0 && errno != EEXIST) failure = errno;
    ::unlink(temporary.c_str());
    if (failure != 0 && error) *error = ErrnoText(database, failure);
    return failure == 0;
}

}  // namespace kestal
