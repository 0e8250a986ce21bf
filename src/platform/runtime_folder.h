#pragma once
// The user's private folder for the station's run-time files (the single-instance channel's socket).
// It is "kestal" under $XDG_RUNTIME_DIR, or "kestal-<uid>" under the system's temporary folder when
// that variable is not set. The folder is made with mode 0700; an existing one is used only when it is
// a real folder (not a link) owned by the user and closed to everyone else, so that no other user can
// block, read or take over what the station keeps there.
#include <filesystem>

namespace kestal {

// The folder, created when missing; an empty path when it cannot be made safe.
std::filesystem::path UserRuntimeFolder();

}  // namespace kestal
