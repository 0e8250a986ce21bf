#pragma once
// How the store keeps its small text files (limit files, board records): rewritten atomically and only
// when their content changes, and a damaged file kept aside and reported instead of being overwritten.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/diag_log.h"
#include "platform/prompter.h"

namespace kestal {

// Writes `content` to `path` atomically, unless the file already holds exactly that content. False when
// the file could not be written; the old file then stays as it was.
bool RewriteFile(const std::filesystem::path& path, const std::string& content);

// One such file as the store last left it, so that a save of unchanged content costs one stat instead of
// a read of the whole file: a store of many units saves each of them after every poll.
class KeptFile {
public:
    // RewriteFile, taken as done without reading the file when `content` is what this object last
    // wrote or found at `path` and the file there is still that one (same inode, size and modification
    // time). A file removed, replaced or edited behind the store's back is read and rewritten as before.
    bool Rewrite(const std::filesystem::path& path, const std::string& content);

private:
    struct Stamp {
        ino_t inode;
        off_t size;
        int64_t modifiedNs;
        size_t contentHash;
    };
    static std::optional<Stamp> StampOf(const std::filesystem::path& path, const std::string& content);

    std::optional<Stamp> stamp_;
};

// Removes the temporary files that writes of the store's files, killed before their rename, left in
// the rrd folder (type limit files, the graph picture) and in the unit folders in it (board records,
// limit files); see RemoveStaleTemporaries. Folders reached through a link are left alone.
void RemoveStaleTemporaries(const std::filesystem::path& rrdFolder);

// What is wrong with a damaged file: its first line that cannot be taken (1-based), and why, as the
// operator reads it (after "строка N") and as the log has it (after "line N").
struct DamagedLine {
    int line = 0;
    std::string what = "не является числом или оборвана";
    std::string logged = "is not a number or is cut short";
};

// Keeps a copy of a damaged file, read up to `damage.line`, under a new name, so that the next save
// cannot overwrite it, and tells the log and the operator which file and line.
void ReportDamagedFile(const std::filesystem::path& path, const DamagedLine& damage, DiagLogger& log,
                       Prompter& prompter);
// The same for a file that could not be read as numbers from `line` on.
void ReportDamagedFile(const std::filesystem::path& path, int line, DiagLogger& log, Prompter& prompter);

}  // namespace kestal
