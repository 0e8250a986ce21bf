#include "network/upstream/upstream_settings.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/settings_file.h"
#include "platform/text_file.h"

namespace kestal {

namespace {

constexpr const char* kShapeExpected =
    "ожидалось «unit.<номер блока>=<номер блока>» или «group.<имя группы>=<номер блока>»";

constexpr std::string_view kUnitKey = "unit.";
constexpr std::string_view kGroupKey = "group.";

// A whole number written with digits only, a minus allowed before them: "7 " is trimmed away by the
// reader, "7x" or "0x7" is none.
std::optional<int> WholeNumber(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '-') digits.remove_prefix(1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return ParseLeadingInt(text);
}

}  // namespace

std::optional<int> UpstreamSettings::Unit(int id) const {
    auto found = units_.find(id);
    return found == units_.end() ? std::nullopt : std::optional(found->second);
}

std::optional<int> UpstreamSettings::Group(const std::string& group) const {
    auto found = groups_.find(group);
    return found == groups_.end() ? std::nullopt : std::optional(found->second);
}

void UpstreamSettings::SetUnit(int id, std::optional<int> upstream) {
    if (upstream)
        units_[id] = *upstream;
    else
        units_.erase(id);
}

void UpstreamSettings::SetGroup(const std::string& group, std::optional<int> upstream) {
    if (upstream)
        groups_[group] = *upstream;
    else
        groups_.erase(group);
}

std::string UpstreamSettings::Format() const {
    std::string text;
    for (const auto& [id, upstream] : units_)
        text += std::string(kUnitKey) + std::to_string(id) + "=" + std::to_string(upstream) + "\n";
    for (const auto& [group, upstream] : groups_)
        text += std::string(kGroupKey) + group + "=" + std::to_string(upstream) + "\n";
    return text;
}

bool StorableGroupName(const std::string& group) {
    if (group.empty() || group.find_first_of("=\r\n") != std::string::npos) return false;
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    return !blank(group.front()) && !blank(group.back());
}

UpstreamFile ReadUpstreamFile(const std::filesystem::path& path) {
    UpstreamFile file;
    const auto damaged = [&file](int line, std::string what) {
        if (!file.damage || line < file.damage->line) file.damage = FileDamage{line, std::move(what)};
    };
    std::vector<int> shapeless;
    const std::vector<SettingLine> lines = ReadSettingsFile(path, shapeless);
    if (!shapeless.empty()) damaged(shapeless.front(), kShapeExpected);
    for (const SettingLine& line : lines) {
        const std::string_view key = line.key;
        const std::optional<int> upstream = WholeNumber(line.value);
        if (key.substr(0, kUnitKey.size()) == kUnitKey) {
            const std::optional<int> id = WholeNumber(key.substr(kUnitKey.size()));
            if (!id || !upstream) {
                damaged(line.number, kShapeExpected);
                continue;
            }
            file.settings.SetUnit(*id, upstream);
            file.unitLines[*id] = line.number;
        } else if (key.substr(0, kGroupKey.size()) == kGroupKey && key.size() > kGroupKey.size()) {
            const std::string group(key.substr(kGroupKey.size()));
            if (!upstream) {
                damaged(line.number, kShapeExpected);
                continue;
            }
            file.settings.SetGroup(group, upstream);
            file.groupLines[group] = line.number;
        } else {
            damaged(line.number, kShapeExpected);
        }
    }
    return file;
}

}  // namespace kestal
