#pragma once
// The one boundary where the node list file and the side files meet the station's UTF-8 text: they
// are Windows-1251 with CR LF line ends, byte-compatible with the files stations have always written.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestal {

// The file's lines converted to UTF-8, line ends dropped; nullopt when the file cannot be opened.
std::optional<std::vector<std::string>> ReadCp1251Lines(const std::filesystem::path& path);

// The bytes of a file of these lines: Windows-1251, every line followed by CR LF. Characters that
// Windows-1251 cannot hold are dropped; a line break inside an item becomes a blank so that an item
// always stays one line.
std::string FormatCp1251Lines(const std::vector<std::string>& lines);

}  // namespace kestal
