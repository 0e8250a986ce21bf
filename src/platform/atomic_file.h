#pragma once
// Files the station rewrites are replaced whole: the new content goes to a temporary file in the same
// folder (".kestal-" and six letters or digits, whatever the target's name), is flushed to disk, and
// is renamed over the old file. A crash or a full disk leaves either the old file or the new one,
// never a half-written one.
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>

namespace kestal {

// Writes all of `content` to the open file `fd`, however many writes it takes. False on an error.
bool WriteAll(int fd, std::string_view content);

// Writes `content` to `path` atomically, creating missing parent folders. False when any step fails;
// the old file is then untouched and no temporary file is left behind.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content);
// The same with the file's permission bits: 0600 for a file of credentials, readable by its owner
// only from the moment it exists (the temporary file is made with them, never with wider ones).
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content, mode_t mode);
// The same, with the reason of a failure in `error` (the failing system call's).
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content, std::error_code& error);
// Both: the permission bits and the reason of a failure.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content, mode_t mode,
                         std::error_code& error);

// While an object of this class lives on a thread, the files that thread creates through
// WriteFileAtomically (their targets did not exist) are renamed into place without a flush of their own,
// and one flush of their file system (syncfs) follows when the object goes: a poll that registers
// thousands of new units writes their first files in a fraction of the time. A file that replaces an
// existing one is flushed before its rename as always, so no content that was there can be lost. A
// crash before the object goes can leave such a new file empty: it then reads as a damaged file of
// defaults, which is all it held. Nested objects flush once, when the outermost goes.
class DeferredNewFileSync {
public:
    DeferredNewFileSync();
    ~DeferredNewFileSync();
    DeferredNewFileSync(const DeferredNewFileSync&) = delete;
    DeferredNewFileSync& operator=(const DeferredNewFileSync&) = delete;
};

// Removes from `folder` (not from its subfolders) the temporary files of writes that never came to
// their rename (the process was killed): those named as above, and those of the writer's earlier
// naming, "." + the target's name + "." + six letters or digits, where `ownsTarget` accepts the
// target's name (the caller writes such a file in that folder). Nothing else goes: no other name, no
// folder or link, no temporary file that a write at work holds. Returns how many were removed.
size_t RemoveStaleTemporaries(const std::filesystem::path& folder,
                              const std::function<bool(std::string_view)>& ownsTarget);

// Keeps a damaged file before anything overwrites it: renames it to "<name>.damaged" (or
// "<name>.damaged.N" when that exists). Returns the new path, or an empty path when nothing was moved.
std::filesystem::path SetAsideDamagedFile(const std::filesystem::path& path);

// Keeps a copy of a damaged file under "<name>.damaged" (or "<name>.damaged.N") and leaves the file
// itself in place, so that it keeps its name until a replacement has been written whole. No second
// copy is made when one with the same bytes is there. Returns the copy's path (the one found, when
// there was one), or an empty path when none could be made.
std::filesystem::path KeepCopyOfDamagedFile(const std::filesystem::path& path);

}  // namespace kestal
