#include "network/node_list_file.h"

#include <algorithm>

#include "network/station_text.h"
#include "platform/text_file.h"

namespace kestal {

namespace fs = std::filesystem;

namespace {

constexpr const char* kGroupMarker = "[GroupNode]";

bool HoldsGroupMarker(const std::string& line) { return line.find(kGroupMarker) != std::string::npos; }

}  // namespace

NodeListFile ReadNodeListFile(const std::filesystem::path& path) {
    NodeListFile file;
    std::error_code ec;
    // Something in the file's place that is no file (a folder) is no new station's missing list.
    if (fs::exists(path, ec) && !fs::is_regular_file(path, ec)) {
        file.damage = FileDamage{1, "это не файл"};
        return file;
    }
    std::optional<std::vector<std::string>> read = ReadCp1251Lines(path);
    if (!read) return file;
    DropTrailingBlankLines(*read);  // hand edits leave them; they carry nothing
    if (read->empty()) return file;
    const std::vector<std::string>& lines = *read;
    // Lines parted by CR alone read as one line: named, rather than read as a list without units.
    for (size_t n = 0; n < lines.size(); ++n) {
        if (lines[n].find('\r') != std::string::npos) {
            file.damage = FileDamage{static_cast<int>(n) + 1, "строки разделены одним знаком CR"};
            return file;
        }
    }
    // A missing line (the file ended) reads as an empty string, as the stations always read it.
    auto lineAt = [&lines](size_t i) { return i < lines.size() ? lines[i] : std::string(); };

    if (!HoldsGroupMarker(lines[0])) {
        file.damage = FileDamage{1, "нет метки " + std::string(kGroupMarker)};
        return file;
    }
    GroupParam current{lineAt(1), {}};
    size_t i = 2;
    while (i < lines.size()) {
        const std::string& line = lines[i];
        if (HoldsGroupMarker(line)) {
            file.groups.push_back(std::move(current));
            current = GroupParam{lineAt(i + 1), {}};
            i += 2;
            continue;
        }
        std::optional<int> id = ReadNumberLine(line, static_cast<int>(i) + 1, file.damage);
        if (id && i + 2 >= lines.size() && !file.damage)
            file.damage = FileDamage{static_cast<int>(lines.size()), "файл обрывается посреди блока"};
        if (id) {
            file.maxId = std::max(file.maxId, *id);
            current.nodes[*id] = NodeParam{*id, lineAt(i + 1), lineAt(i + 2), current.name, {}};
        }
        i += 3;
    }
    file.groups.push_back(std::move(current));
    return file;
}

std::string FormatNodeListFile(const std::vector<GroupParam>& groups) {
    std::vector<std::string> lines;
    for (const GroupParam& group : groups) {
        lines.push_back(kGroupMarker);
        lines.push_back(group.name);
        for (const auto& [id, node] : group.nodes) {
            lines.push_back(std::to_string(id));
            lines.push_back(node.ip);
            lines.push_back(node.name);
        }
    }
    return FormatCp1251Lines(lines);
}

}  // namespace kestal
