// NodeList's map import: the groups replaced by those of a network map.
#include "network/node_list.h"

#include <utility>

#include "network/group_search.h"
#include "network/map_import.h"
#include "platform/station_folder.h"

namespace kestal {

namespace fs = std::filesystem;

namespace {

constexpr const char* kEmptyGroupsDroppedText =
    "Одна или несколько групп на карте сети не содержит блоков ТКЛ! Такие группы не были сохранены в "
    "программу.";

constexpr const char* kMapNotSavedText = "Не удалось записать список блоков в папку ";

}  // namespace

bool NodeList::ImportMap(const fs::path& mapFile) {
    MapImportResult imported = ReadNetworkMap(mapFile);
    if (!imported.map) {
        prompter_.Show(imported.error, kCaptionMessage);
        return false;
    }
    DropEmptyGroups(imported.map->groups);
    if (!files_.ReplaceNodeList(imported.map->groups)) {
        prompter_.Show(kMapNotSavedText + DataFolder(stationFolder_).string(), kCaptionMessage);
        return false;
    }
    // The map numbers its units afresh: a unit's periods stay only with the same id under the same name.
    const std::vector<GroupParam>& mapGroups = imported.map->groups;
    DropMaintenance([this, &mapGroups](const MaintenancePeriod& period) {
        if (period.target.kind != MaintenanceTarget::Kind::Unit) return GroupGone(period, mapGroups);
        const NodeParam* before = FindNode(period.target.unit);
        const NodeParam* after = FindNodeIn(mapGroups, period.target.unit);
        const std::string& name = !period.target.name.empty() ? period.target.name : before ? before->name : "";
        return !after || after->name != name;
    });
    const std::vector<GroupParam> before = std::exchange(groups_, std::move(imported.map->groups));
    IndexMaintenance();
    maxId_ = imported.map->maxId;
    // The map numbers its units afresh: a community kept under an id could go to another unit.
    communities_.clear();
    files_.RemoveCommunities();
    unitSnmp_.clear();
    files_.RemoveUnitSnmp();
    imported_ = true;
    files_.MarkRead();  // the imported list is now the one on file: its side files follow it
    CarryUpstreamsThroughImport(before);
    return true;
}

void NodeList::DropEmptyGroups(std::vector<GroupParam>& collected) {
    if (RemoveEmptyGroups(collected)) prompter_.Show(kEmptyGroupsDroppedText, kCaptionMessage);
}

}  // namespace kestal
