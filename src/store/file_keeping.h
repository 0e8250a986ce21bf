#pragma once
// How the store keeps its small text files (limit files, board records): rewritten atomically and only
// when their content changes, and a damaged file kept aside and reported instead of being overwritten.
#include <filesystem>
#include <string>

#include "platform/diag_log.h"
#include "platform/prompter.h"

namespace kestal {

// Writes `content` to `path` atomically, unless the file already holds exactly that content. False when
// the file could not be written; the old file then stays as it was.
bool RewriteFile(const std::filesystem::path& path, const std::string& content);

// Keeps a file that could not be read as numbers (from `line` on, 1-based) under a new name, so that
// the next save cannot overwrite it, and tells the log and the operator.
void ReportDamagedFile(const std::filesystem::path& path, int line, DiagLogger& log,
                       Prompter& prompter);

}  // namespace kestal
