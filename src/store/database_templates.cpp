/*
 * Keeps the bytes of one empty database per board type in memory and writes them out under the
 * names asked for. Prepare has RRDtool create a temporary file, reads it into bytes_ and removes
 * it, or notes the reason in failures_. Copy only reads those two maps, so it can run on several
 * threads once the Prepare calls are over.
 */
#include "store/database_templates.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <utility>

#include "platform/atomic_file.h"
#include "platform/text_file.h"
#include "store/rrd_create.h"

namespace kestal {

namespace fs = std::filesystem;

namespace {

// Values turn unknown after 1200 seconds without an update, two steps of 600; U:U sets no lower or
// upper bound.
constexpr const char* kDataSourceTail = ":1200:U:U";
// With a step of 600 seconds the rows span 6 x 10 minutes (an hour), 168 x 1 hour (a week), 365 x
// 4 hours (about 61 days) and 162 x 7 days (1134 days).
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
    if (bytes_.count(type.index)) return true;
    std::string why;
    std::optional<std::string> bytes = Make(type, why);
    if (!bytes) {
        // Every copy of the type fails for this reason: it is theirs to tell.
        failures_.insert_or_assign(type.index, why);
        if (error) *error = why;
        return false;
    }
    failures_.erase(type.index);
    bytes_.emplace(type.index, std::move(*bytes));
    return true;
}

std::optional<std::string> DatabaseTemplates::Make(const board_type::BoardType& type, std::string& why) {
    std::string name = (folder_ / ".kestal-XXXXXX").string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        why = ErrnoText(folder_, errno);
        return std::nullopt;
    }
    ::close(fd);
    ::unlink(name.c_str());  // RRDtool creates it itself
    why = CreateDatabaseFile(name, kDatabaseStep, start_, DatabaseDefinitions(type), log_);
    std::optional<std::string> bytes;
    if (why.empty()) {
        // Cleared so that an empty file, which sets no errno, is reported as EIO and not with a
        // stale error.
        errno = 0;
        bytes = ReadWholeFile(name);
        if (!bytes || bytes->empty()) {
            why = ErrnoText(name, errno ? errno : EIO);
            bytes.reset();
        }
    }
    ::unlink(name.c_str());
    return bytes;
}

bool DatabaseTemplates::Copy(const board_type::BoardType& type, const fs::path& database, std::string* error) const {
    const auto bytes = bytes_.find(type.index);
    if (bytes == bytes_.end()) {
        const auto failed = failures_.find(type.index);
        if (error) *error = failed != failures_.end() ? failed->second : "no template of its type";
        return false;
    }
    // Made in the database's own folder, because a hard link cannot cross file systems.
    std::string temporary = (database.parent_path() / ".kestal-XXXXXX").string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    // mkstemp gives the owner alone access, hence the fchmod. errno is saved at once, before close
    // or unlink can change it.
    int failure = ::fchmod(fd, 0644) == 0 && WriteAll(fd, bytes->second) ? 0 : errno;
    // close may report a late write error; an earlier failure keeps precedence.
    if (::close(fd) != 0 && failure == 0) failure = errno;
    // A link is made only where no file is: an existing database is never replaced.
    if (failure == 0 && ::link(temporary.c_str(), database.c_str()) != 0 && errno != EEXIST) failure = errno;
    ::unlink(temporary.c_str());
    if (failure != 0 && error) *error = std::strerror(failure);
    return failure == 0;
}

}  // namespace kestal
