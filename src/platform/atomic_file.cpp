#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

namespace kestal {

namespace fs = std::filesystem;

namespace {

// The temporary file of a write lies in the target's folder, so that the rename is atomic. Its name
// is short and of one length whatever the target's, so that every name the file system allows can be
// written; mkstemp fills in the X's.
constexpr const char* kTemporaryPattern = ".kestal-XXXXXX";

bool WriteAll(int fd, std::string_view content) {
    const char* data = content.data();
    size_t left = content.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) return false;
        data += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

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
    std::string tmpl = (path.parent_path() / kTemporaryPattern).string();
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) {
        error = std::error_code(errno, std::generic_category());
        return false;
    }
    // mkstemp creates 0600: narrowed or widened to `mode` before any content is written.
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, content) && ::fsync(fd) == 0;
    if (!ok) error = std::error_code(errno, std::generic_category());
    if (::close(fd) != 0 && ok) {
        error = std::error_code(errno, std::generic_category());
        ok = false;
    }
    if (ok) {
        ok = ::rename(tmpl.c_str(), path.c_str()) == 0;
        if (!ok) error = std::error_code(errno, std::generic_category());
    }
    if (!ok) {
        ::unlink(tmpl.c_str());
        return false;
    }
    error.clear();
    return true;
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

}  // namespace kestal
