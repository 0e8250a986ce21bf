/*
 * Turns the communities file into a map by unit id and back. Reading goes on past bad lines and
 * notes the first of them. Formatting writes its entries unchecked, so StorableCommunity has to be
 * asked before a community is put in the map.
 */
#include "network/unit_communities.h"

#include "platform/text_file.h"

namespace kestal {

namespace {

// The whole key must be the id: "12x=..." is no entry of unit 12.
std::optional<int> ReadId(const std::string& key) {
    if (key.empty() || key.find_first_not_of("0123456789-") != std::string::npos) return std::nullopt;
    return ParseLeadingInt(key);
}

}  // namespace

CommunitiesFile ReadCommunitiesFile(const std::filesystem::path& path) {
    CommunitiesFile file;
    const std::optional<std::vector<std::string>> lines = ReadLines(path);
    if (!lines) return file;
    for (size_t i = 0; i < lines->size(); ++i) {
        const std::string& line = (*lines)[i];
        const size_t content = line.find_first_not_of(" \t");
        if (content == std::string::npos || line[content] == '#' || line[content] == ';') continue;
        const size_t equals = line.find('=');
        // The key is not trimmed, so " 5=x" is damage. A line without '=' gets no id, which stops
        // the next test before it uses equals + 1.
        const std::optional<int> id = equals == std::string::npos ? std::nullopt : ReadId(line.substr(0, equals));
        if (!id || equals + 1 == line.size()) {
            if (!file.damage) file.damage = FileDamage{static_cast<int>(i + 1), "ожидалось «номер блока=community»"};
            continue;
        }
        // Split at the first '=': "3=a=b" gives unit 3 the community "a=b". A later line for the
        // same id replaces the earlier one.
        file.entries[*id] = line.substr(equals + 1);
    }
    return file;
}

std::string FormatCommunitiesFile(const UnitCommunities& entries) {
    std::string text;
    for (const auto& [id, community] : entries) text += std::to_string(id) + "=" + community + "\n";
    return text;
}

bool StorableCommunity(const std::string& community) {
    // The length 3 is needed: without it the set would end before the NUL, and that byte would not
    // be looked for.
    return !community.empty() && community.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

}  // namespace kestal
