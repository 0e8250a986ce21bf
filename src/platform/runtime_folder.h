#pragma once
// The user's private folder for the station's run-time files: the single-instance lock and the
// channel's socket. It is "kestal-<uid>" under the system's temporary folder ($TMPDIR, else /tmp). It
// depends on the user id alone, not on the session's variables ($XDG_RUNTIME_DIR is there in a desktop
// session and missing under su, cron or some ssh sessions): every start of the same user finds the same
// lock and the same channel. The folder is made with mode 0700; an existing one is used only when it
// is a real folder (not a link) owned by the user and closed to everyone else, so that no other user
// can block, read or take over what the station keeps there.
#include <filesystem>

namespace kestal {

// The folder, created when missing; an empty path when it cannot be made safe.
std::filesystem::path UserRuntimeFolder();

}  // namespace kestal
