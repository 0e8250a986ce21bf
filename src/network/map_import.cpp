#include "network/map_import.h"

#include <algorithm>

#include "platform/codepage.h"
#include "platform/text_file.h"

namespace kestal {

namespace {

constexpr const char* kUnchanged = " Список блоков не изменён.";

bool Contains(const std::string& line, std::string_view key) { return line.find(key) != std::string::npos; }

// Raised inside the reader when the map cannot be used; carries the operator's message.
struct MapFault {
    std::string message;
};

class MapReader {
public:
    MapReader(std::filesystem::path path, std::vector<std::string> lines)
        : path_(std::move(path)), lines_(std::move(lines)) {}

    ImportedMap Read() {
        ImportedMap map;
        ReadCommon();
        SkipTo("[GroupNodes]", "нет секции [GroupNodes]");
        ReadGroups(map.groups);
        ReadDevices(map);
        return map;
    }

private:
    // Steps 2 and 4: after "[Common]" a line "encode=utf8" turns conversion on, "[AreaNodes]" ends the
    // section with it off. The current line is left on the line that ended the section.
    void ReadCommon() {
        if (lines_.empty() || lines_[0] != "[Common]") return;
        for (next_ = 1; next_ < lines_.size(); ++next_) {
            if (lines_[next_] == "encode=utf8") {
                utf8_ = true;
                return;
            }
            if (lines_[next_] == "[AreaNodes]") return;
        }
        throw EndedEarly("в секции [Common] нет строки [AreaNodes]");
    }

    // Leaves the current line just after the first line, from the current one on, equal to `marker`.
    void SkipTo(std::string_view marker, const std::string& missing) {
        while (next_ < lines_.size() && lines_[next_] != marker) ++next_;
        if (next_ >= lines_.size()) throw EndedEarly(missing);
        ++next_;
    }

    void ReadGroups(std::vector<GroupParam>& groups) {
        for (; next_ < lines_.size() && lines_[next_] != "[DevNodes]"; ++next_) {
            if (!Contains(lines_[next_], "Name[")) continue;
            std::string name = NameValue(next_);
            std::string candidate = name;
            for (int k = 1; FindGroup(groups, candidate); ++k) candidate = name + "(" + std::to_string(k) + ")";
            groups.push_back(GroupParam{candidate, {}});
        }
        if (next_ >= lines_.size()) throw EndedEarly("нет секции [DevNodes]");
        ++next_;
    }

    void ReadDevices(ImportedMap& map) {
        int counter = 0;
        while (next_ < lines_.size()) {
            size_t first = next_++;
            if (!Contains(lines_[first], "IP[")) continue;
            const std::string recordStart = "запись устройства со строки " + std::to_string(first + 1) + " не закончена";
            NodeParam unit;
            unit.ip = PlainValue(first);
            unit.name = NameValue(Take(recordStart));
            Take(recordStart);
            Take(recordStart);
            if (PlainValue(Take(recordStart)) != "1") continue;
            while (next_ < lines_.size() && !Contains(lines_[next_], "Parent[")) ++next_;
            if (next_ >= lines_.size()) throw EndedEarly(recordStart);
            std::string groupName = NameValue(next_++);
            unit.id = counter;
            if (AddressTaken(map.groups, unit.ip)) continue;
            if (GroupParam* group = FindGroup(map.groups, groupName)) {
                // Unique over all groups, not only within its own: the name is the unit's database
                // folder, and two units in one folder would write over each other's databases.
                for (int k = 1; NameTaken(map.groups, unit.name); ++k) unit.name += " (" + std::to_string(k) + ")";
                group->nodes[unit.id] = unit;
            }
            ++counter;
        }
        map.maxId = counter - 1;
    }

    // The index of the next line of a device record.
    size_t Take(const std::string& recordStart) {
        if (next_ >= lines_.size()) throw EndedEarly(recordStart);
        return next_++;
    }

    // A name, group name or "Parent[" value: in a UTF-8 map the whole line is first brought to
    // Windows-1251, as the stations always did, so that the value is taken from the same characters.
    std::string NameValue(size_t index) {
        std::string line = utf8_ ? Utf8ToCp1251(lines_[index]) : lines_[index];
        return Cp1251ToUtf8(Value(line, index));
    }

    // An address or kind value: not converted in a UTF-8 map.
    std::string PlainValue(size_t index) {
        std::string value = Value(lines_[index], index);
        return utf8_ ? value : Cp1251ToUtf8(value);
    }

    std::string Value(const std::string& line, size_t index) {
        std::optional<std::string> value = MapValue(line);
        if (!value) {
            throw MapFault{"В карте сети " + path_.string() + " строка " + std::to_string(index + 1) +
                           " не содержит значения." + kUnchanged};
        }
        return *value;
    }

    MapFault EndedEarly(const std::string& what) const {
        return MapFault{"Карта сети " + path_.string() + " обрывается после строки " +
                        std::to_string(lines_.size()) + ": " + what + "." + kUnchanged};
    }

    static GroupParam* FindGroup(std::vector<GroupParam>& groups, const std::string& name) {
        for (GroupParam& group : groups) {
            if (group.name == name) return &group;
        }
        return nullptr;
    }
    static bool AddressTaken(const std::vector<GroupParam>& groups, const std::string& ip) {
        for (const GroupParam& group : groups) {
            for (const auto& [id, node] : group.nodes) {
                if (node.ip == ip) return true;
            }
        }
        return false;
    }
    static bool NameTaken(const std::vector<GroupParam>& groups, const std::string& name) {
        return std::any_of(groups.begin(), groups.end(), [&name](const GroupParam& group) {
            return std::any_of(group.nodes.begin(), group.nodes.end(),
                               [&name](const auto& entry) { return entry.second.name == name; });
        });
    }

    std::filesystem::path path_;
    std::vector<std::string> lines_;
    size_t next_ = 0;
    bool utf8_ = false;
};

}  // namespace

std::optional<std::string> MapValue(std::string_view line) {
    std::string value;
    size_t bracket = line.find(']');
    if (bracket == std::string_view::npos) {
        if (line.empty()) return std::nullopt;
        value = line.substr(1);
    } else {
        if (bracket + 2 > line.size()) return std::nullopt;
        value = line.substr(bracket + 2);
    }
    for (char& c : value) {
        if (std::string_view("/\\><*?|\":").find(c) != std::string_view::npos) c = ' ';
    }
    return value;
}

MapImportResult ReadNetworkMap(const std::filesystem::path& path) {
    MapImportResult result;
    std::optional<std::vector<std::string>> lines = ReadLines(path);
    if (!lines) {
        result.error = "Не удалось открыть карту сети " + path.string() + "." + kUnchanged;
        return result;
    }
    try {
        result.map = MapReader(path, std::move(*lines)).Read();
    } catch (const MapFault& fault) {
        result.error = fault.message;
    }
    return result;
}

bool RemoveEmptyGroups(std::vector<GroupParam>& groups) {
    auto empty = [](const GroupParam& group) { return group.nodes.empty(); };
    size_t before = groups.size();
    groups.erase(std::remove_if(groups.begin(), groups.end(), empty), groups.end());
    return groups.size() != before;
}

}  // namespace kestal
