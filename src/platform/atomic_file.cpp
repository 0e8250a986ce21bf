#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <optional>
#include <system_error>

#include "platform/text_file.h"

namespace kestal {

namespace fs = std::filesystem;

namespace {

// The temporary file of a write lies in the target's folder, so that the rename is atomic. Its name
// is short and of one length whatever the target's, so that every name the file system allows can be
// written; mkstemp fills in the X's.
constexpr std::string_view kTemporaryPrefix = ".kestal-";
constexpr const char* kTemporaryPattern = ".kestal-XXXXXX";
constexpr size_t kRandomLength = 6;  // the X's, letters and digits
// A write whose temporary file vanished before its rename is made again, this many times at most.
constexpr int kWriteAttempts = 3;

// The part mkstemp fills in: six ASCII letters or digits.
bool IsRandomPart(std::string_view text) {
    if (text.size() != kRandomLength) return false;
    for (char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

// A name the writer gives its temporary files, or gave them before they were of one length:
// "." + the target's name + "." + the random part, for a target `ownsTarget` accepts.
bool IsTemporaryName(std::string_view name, const std::function<bool(std::string_view)>& ownsTarget) {
    if (name.size() == kTemporaryPrefix.size() + kRandomLength && name.starts_with(kTemporaryPrefix))
        return IsRandomPart(name.substr(kTemporaryPrefix.size()));
    if (name.size() < kRandomLength + 3 || name[0] != '.') return false;
    const size_t dot = name.size() - kRandomLength - 1;  // before the random part
    return name[dot] == '.' && IsRandomPart(name.substr(dot + 1)) && ownsTarget(name.substr(1, dot - 1));
}

// The DeferredNewFileSync objects alive on this thread, and a folder of the new files they let go
// unflushed (all of them on the station folder's file system), empty when there is none.
thread_local int deferredSyncDepth = 0;
thread_local std::string deferredSyncFolder;

// True when the write of `path` may skip its flush: it creates the file, under a DeferredNewFileSync.
bool MayDeferSync(const fs::path& path) {
    if (deferredSyncDepth == 0) return false;
    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0 || errno != ENOENT) return false;
    if (deferredSyncFolder.empty()) deferredSyncFolder = path.parent_path().string();
    return true;
}

// One attempt: the content goes to a new temporary file in the target's folder, locked while it is
// written (RemoveStaleTemporaries leaves a locked one alone), flushed, closed and renamed over the
// target. 0 when done, else the errno of the call that failed; no temporary file is left behind.
int WriteThroughTemporary(const fs::path& path, std::string_view content, mode_t mode) {
    std::string temporary = (path.parent_path() / kTemporaryPattern).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return errno;
    ::flock(fd, LOCK_EX);  // on a file system without locks the write goes on unguarded
    // mkstemp creates 0600: narrowed or widened to `mode` before any content is written.
    const bool flush = !MayDeferSync(path);
    int failure = ::fchmod(fd, mode) == 0 && WriteAll(fd, content) && (!flush || ::fsync(fd) == 0) ? 0 : errno;
    if (::close(fd) != 0 && failure == 0) failure = errno;
    if (failure == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) failure = errno;
    if (failure != 0) ::unlink(temporary.c_str());
    return failure;
}

// Removes a temporary file that no write holds; false when one does, or it cannot be opened.
bool RemoveUnlessHeld(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool removed = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(file.c_str()) == 0;
    ::close(fd);
    return removed;
}

}  // namespace

DeferredNewFileSync::DeferredNewFileSync() { ++deferredSyncDepth; }

DeferredNewFileSync::~DeferredNewFileSync() {
    if (--deferredSyncDepth > 0 || deferredSyncFolder.empty()) return;
    const int fd = ::open(deferredSyncFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    } else {
        ::sync();
    }
    deferredSyncFolder.clear();
}

bool WriteAll(int fd, std::string_view content) {
    const char* data = content.data();
    size_t left = content.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;  // a signal came before anything was written
        if (n < 0) return false;
        data += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

bool WriteFileAtomically(const fs::path& path, std::string_view content) {
    std::error_code error;
    // mkstemp creates 0600; the station's files are ordinary files of the user.
    return WriteFileAtomically(path, content, 0644, error);
}

bool WriteFileAtomically(const fs::path& path, std::string_view content, mode_t mode) {
    std::error_code error;
    return WriteFileAtomically(path, content, mode, error);
}

bool WriteFileAtomically(const fs::path& path, std::string_view content, std::error_code& error) {
    return WriteFileAtomically(path, content, 0644, error);
}

bool WriteFileAtomically(const fs::path& path, std::string_view content, mode_t mode, std::error_code& error) {
    error.clear();
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), error);
    int failure = 0;
    for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
        failure = WriteThroughTemporary(path, content, mode);
        // ENOENT: the temporary file was gone at the rename, taken for a stale one by a cleaner that
        // came before it was locked or after it was closed. Made again, it is not in that moment.
        if (failure != ENOENT) break;
    }
    if (failure != 0) {
        error = std::error_code(failure, std::generic_category());
        return false;
    }
    return true;
}

size_t RemoveStaleTemporaries(const fs::path& folder, const std::function<bool(std::string_view)>& ownsTarget) {
    size_t removed = 0;
    std::error_code ec;
    for (fs::directory_iterator entry(folder, ec), end; !ec && entry != end; entry.increment(ec)) {
        if (!IsTemporaryName(entry->path().filename().string(), ownsTarget)) continue;
        std::error_code typeError;
        if (entry->symlink_status(typeError).type() != fs::file_type::regular) continue;
        if (RemoveUnlessHeld(entry->path())) ++removed;
    }
    return removed;
}

fs::path SetAsideDamagedFile(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return {};
    fs::path target = path;
    target += ".damaged";
    for (int n = 1; fs::exists(target, ec) && n < 1000; ++n) {
        target = path;
        target += ".damaged." + std::to_string(n);
    }
    fs::rename(path, target, ec);
    return ec ? fs::path{} : target;
}

fs::path KeepCopyOfDamagedFile(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return {};
    const std::optional<std::string> bytes = ReadWholeFile(path);
    if (!bytes) return {};
    fs::path target = path;
    target += ".damaged";
    for (int n = 1; fs::exists(target, ec) && n < 1000; ++n) {
        if (ReadWholeFile(target) == bytes) return target;
        target = path;
        target += ".damaged." + std::to_string(n);
    }
    if (fs::exists(target, ec)) return {};
    return WriteFileAtomically(target, *bytes) ? target : fs::path{};
}

}  // namespace kestal
