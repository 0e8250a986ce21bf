#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <optional>
#include <system_error>

#include "platform/atomic_file.h"

namespace kestal {

namespace fs = std::filesystem;

namespace {

// As many links as the system itself follows in one name (its ELOOP limit).
constexpr int kMostLinks = 40;

std::string ErrnoText(int error) { return std::generic_category().message(error); }

// The descriptor of this process that `link` stands for, when it is an entry of /proc/<pid>/fd
// (/dev/fd and /proc/self/fd lead there).
std::optional<int> OwnDescriptor(const fs::path& link) {
    std::error_code ec;
    const fs::path folder = fs::canonical(link.has_parent_path() ? link.parent_path() : fs::path("."), ec);
    if (ec || folder != fs::path("/proc") / std::to_string(::getpid()) / "fd") return std::nullopt;
    const std::string name = link.filename().string();
    int fd = -1;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), fd);
    if (error != std::errc{} || end != name.data() + name.size() || fd < 0) return std::nullopt;
    return fd;
}

// Where the name leads: its last link followed to a name that is no link (or not there yet), or the
// descriptor of this process it stands for.
struct OutputTarget {
    fs::path path;
    std::optional<int> descriptor;
    std::string problem;  // the name leads nowhere that can be written
};

OutputTarget FollowLinks(fs::path path) {
    for (int links = 0; links <= kMostLinks; ++links) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0)
            return errno == ENOENT ? OutputTarget{path, std::nullopt, {}} : OutputTarget{{}, std::nullopt, ErrnoText(errno)};
        if (!S_ISLNK(info.st_mode)) return {path, std::nullopt, {}};
        if (std::optional<int> fd = OwnDescriptor(path)) return {path, fd, {}};
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
        if (length < 0) return {{}, std::nullopt, ErrnoText(errno)};
        if (static_cast<size_t>(length) == sizeof target) return {{}, std::nullopt, ErrnoText(ENAMETOOLONG)};
        const fs::path next(std::string(target, static_cast<size_t>(length)));
        // A relative link is read from the folder that holds it.
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return {{}, std::nullopt, ErrnoText(ELOOP)};
}

// Writes through a FIFO or a character device, opened as what it was found to be.
std::string WriteThrough(const fs::path& path, std::string_view content) {
    // Not blocking: a FIFO without a reader answers ENXIO at once instead of holding the program.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENXIO ? "no process reads this FIFO" : ErrnoText(errno);
    struct stat info {};
    std::string problem;
    if (::fstat(fd, &info) != 0)
        problem = ErrnoText(errno);
    else if (!S_ISFIFO(info.st_mode) && !S_ISCHR(info.st_mode))
        problem = "the file changed while it was opened";
    else if (const int flags = ::fcntl(fd, F_GETFL); flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        problem = ErrnoText(errno);
    else if (!WriteAll(fd, content))
        problem = ErrnoText(errno);
    if (::close(fd) != 0 && problem.empty()) problem = ErrnoText(errno);
    return problem;
}

// Replaces a regular file (or makes a new one) in a folder that exists.
std::string Replace(const fs::path& path, std::string_view content, const struct stat* existing) {
    std::error_code ec;
    if (path.has_parent_path() && !fs::is_directory(path.parent_path(), ec))
        return ErrnoText(ec ? ec.value() : ENOENT);
    const mode_t mode = existing ? existing->st_mode & 07777 : 0644;
    if (!WriteFileAtomically(path, content, mode, ec)) return ec.message();
    return {};
}

}  // namespace

std::string WriteOutputFile(const fs::path& path, std::string_view content) {
    const OutputTarget target = FollowLinks(path);
    if (!target.problem.empty()) return target.problem;
    if (target.descriptor) return WriteAll(*target.descriptor, content) ? std::string() : ErrnoText(errno);
    struct stat info {};
    if (::stat(target.path.c_str(), &info) != 0) {
        if (errno != ENOENT) return ErrnoText(errno);
        return Replace(target.path, content, nullptr);
    }
    if (S_ISREG(info.st_mode)) return Replace(target.path, content, &info);
    if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode)) return WriteThrough(target.path, content);
    if (S_ISDIR(info.st_mode)) return ErrnoText(EISDIR);
    return "not a regular file, a FIFO or a character device";
}

}  // namespace kestal
