#pragma once
// What the readers of the station's own files report when a file is damaged. A damaged file is read as
// far as it is sound; the node list tells the operator which file and line, and sets the file aside
// (SetAsideDamagedFile) before it would write over it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestal {

struct FileDamage {
    int line = 0;      // 1-based number of the first damaged line
    std::string what;  // what is wrong with it, a phrase for the operator (UTF-8)
};

// Converts a line that must hold a decimal number by the rules of strtol (leading blanks, a sign,
// digits, anything after them ignored). On failure sets `damage` (when it is not set yet) for line
// `lineNo` and returns nullopt.
std::optional<int> ReadNumberLine(std::string_view text, int lineNo, std::optional<FileDamage>& damage);

// The message to the operator about a damaged file.
std::string DamagedFileMessage(const std::filesystem::path& file, const FileDamage& damage);

}  // namespace kestal
