#pragma once
// Deleting the limit settings of a database folder: every ".txt" file directly in the folder (the
// per-type limit files) and directly in each of its sub-folders (the per-board limit files and the
// board placement record of every unit). Nothing deeper is visited and no other file is touched.
#include <filesystem>
#include <vector>

namespace kestal {

// Deletes those files. Returns the files that exist and could not be deleted; nothing is done (and
// nothing returned) when `rrdFolder` is not a folder.
std::vector<std::filesystem::path> DeleteLimitFiles(const std::filesystem::path& rrdFolder);

}  // namespace kestal
