/*
 * Gives each user one folder path, creates it, and then checks what really lies there, so a folder
 * found and a folder just made pass the same test.
 */
#include "platform/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace kestal {

namespace fs = std::filesystem;

namespace {

fs::path BaseFolder() {
    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    if (ec) temp = "/tmp";
    return temp / ("kestal-" + std::to_string(::getuid()));
}

bool IsPrivateFolder(const fs::path& folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

}  // namespace

fs::path UserRuntimeFolder() {
    const fs::path folder = BaseFolder();
    // EEXIST is not yet a failure: the name may belong to a link, which lstat in the check
    // refuses.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    return IsPrivateFolder(folder) ? folder : fs::path{};
}

}  // namespace kestal
