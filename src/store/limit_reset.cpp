/*
 * Walks a folder and its direct sub-folders and deletes their text files, gathering every path
 * that failed in one list. DeleteLimitFiles passes that list down to both helpers, so a failure
 * does not stop the rest of the work.
 */
#include "store/limit_reset.h"

#include <system_error>

namespace kestal {

namespace fs = std::filesystem;

namespace {

bool IsTextFile(const fs::directory_entry& entry) {
    std::error_code ec;
    return entry.is_regular_file(ec) && entry.path().extension() == ".txt";
}

void DeleteTextFile(const fs::path& path, std::vector<fs::path>& kept) {
    std::error_code ec;
    // remove also returns false without an error when the file is already gone; only a real error
    // puts the path on the list.
    if (!fs::remove(path, ec) && ec) kept.push_back(path);
}

// The entries of a folder; an unreadable folder is one whose files were kept.
std::vector<fs::directory_entry> Entries(const fs::path& folder, std::vector<fs::path>& kept) {
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // The entries are collected before anything is deleted, since changing a folder during its
    // iteration leaves open what the iterator still sees.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) entries.push_back(*it);
    if (ec) kept.push_back(folder);
    return entries;
}

}  // namespace

std::vector<fs::path> DeleteLimitFiles(const fs::path& rrdFolder) {
    std::vector<fs::path> kept;
    std::error_code ec;
    if (!fs::is_directory(rrdFolder, ec)) return kept;
    for (const fs::directory_entry& entry : Entries(rrdFolder, kept)) {
        if (entry.is_directory(ec)) {
            for (const fs::directory_entry& inner : Entries(entry.path(), kept))
                if (IsTextFile(inner)) DeleteTextFile(inner.path(), kept);
        } else if (IsTextFile(entry)) {
            DeleteTextFile(entry.path(), kept);
        }
    }
    return kept;
}

}  // namespace kestal
