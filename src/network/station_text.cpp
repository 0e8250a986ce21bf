/*
 * Converts text line by line between Windows-1251 on disk and UTF-8 in memory; reading passes a
 * failed open through as nullopt, while formatting only builds the bytes and leaves the writing to
 * the caller.
 */
#include "network/station_text.h"

#include <algorithm>

#include "platform/codepage.h"
#include "platform/text_file.h"

namespace kestal {

std::optional<std::vector<std::string>> ReadCp1251Lines(const std::filesystem::path& path) {
    std::optional<std::vector<std::string>> lines = ReadLines(path);
    if (lines) {
        for (std::string& line : *lines) line = Cp1251ToUtf8(line);
    }
    return lines;
}

std::string FormatCp1251Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        std::string item = Utf8ToCp1251(line);
        // Done before the item's own CR LF is added. Each break character becomes one blank, so a
        // CR LF inside an item leaves two.
        std::replace(item.begin(), item.end(), '\r', ' ');
        std::replace(item.begin(), item.end(), '\n', ' ');
        text += item;
        text += "\r\n";
    }
    return text;
}

}  // namespace kestal
