/*
 * Mounts a size-limited tmpfs inside a temporary folder and uses up its room with one filler file,
 * which Free deletes. The mount lasts as long as the object.
 */
#include "support/small_file_system.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

namespace kestal::testing {

SmallFileSystem::SmallFileSystem(size_t bytes) : root_(folder_ / "fs") {
    std::error_code ec;
    std::filesystem::create_directory(root_, ec);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    mounted_ = !ec && ::mount("tmpfs", root_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

SmallFileSystem::~SmallFileSystem() {
    // Runs before folder_ is destroyed, so the mount is detached before its folder is removed.
    // MNT_DETACH works even while files there are open.
    if (mounted_) ::umount2(root_.c_str(), MNT_DETACH);
}

bool SmallFileSystem::Fill() {
    const int fd = ::open(Filler().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // With no room even to create the filler, the file system already counts as full.
    if (fd < 0) return errno == ENOSPC;
    // Large pieces first, then single bytes into what the last page of each file has left.
    int error = 0;
    for (size_t piece : {size_t{64 * 1024}, size_t{1}}) {
        const std::vector<char> zeros(piece, 0);
        // The bound ends the loop if writes never fail.
        for (int round = 0; round < 1 << 20; ++round) {
            if (::write(fd, zeros.data(), zeros.size()) < 0) {
                error = errno;
                break;
            }
        }
    }
    ::close(fd);
    return error == ENOSPC;
}

void SmallFileSystem::Free() {
    std::error_code ec;
    std::filesystem::remove(Filler(), ec);
}

}  // namespace kestal::testing
