// NodeList's upstream units: the settings of upstream.ini, the upstreams in effect that follow from
// them and the groups, and keeping the file true as units, groups and the whole network change.
#include "network/node_list.h"

#include <algorithm>
#include <unordered_map>

#include "network/group_search.h"
#include "network/upstream/upstream_chains.h"
#include "platform/station_folder.h"

namespace kestal {

namespace {

constexpr const char* kNotCarriedText = "Настройка доступа через другой блок не перенесена при импорте карты: ";

}  // namespace

std::optional<int> NodeList::OwnUpstream(int id) const { return upstream_.Unit(id); }

std::optional<int> NodeList::GroupUpstream(const std::string& group) const { return upstream_.Group(group); }

UpstreamChange NodeList::SetUpstream(int id, std::optional<int> upstream) {
    UpstreamCheck check = CheckUnitUpstream(upstream_, upstreams_, groups_, id, upstream);
    if (!check.refusal.empty()) return UpstreamChange{std::move(check.refusal), {}};
    return TakeUpstreams(std::move(check.settings), std::move(check.effective));
}

UpstreamChange NodeList::SetGroupUpstream(const std::string& group, std::optional<int> upstream) {
    UpstreamCheck check = CheckGroupUpstream(upstream_, upstreams_, groups_, group, upstream);
    if (!check.refusal.empty()) return UpstreamChange{std::move(check.refusal), {}};
    return TakeUpstreams(std::move(check.settings), std::move(check.effective));
}

UpstreamChange NodeList::TakeUpstreams(UpstreamSettings settings, std::map<int, int> effective) {
    TakeFailures();
    if (settings == upstream_) return {};
    upstream_ = std::move(settings);
    upstreams_ = std::move(effective);
    UpstreamChange change;
    if (!files_.WriteUpstream(upstream_)) {
        change.failures = TakeFailures();
        // A list that only reads writes nothing, and says so.
        if (change.failures.count == 0)
            change.failures.Add((DataFolder(stationFolder_) / kUpstreamFileName).string() + ": not written, the list only reads");
    }
    return change;
}

void NodeList::LoadUpstream() {
    UpstreamFile file = files_.ReadUpstream();
    std::optional<FileDamage> damage = file.damage;
    const std::vector<FileDamage> dropped =
        DropUnsoundUpstreams(file.settings, UpstreamLines{file.unitLines, file.groupLines}, groups_);
    if (!dropped.empty() && (!damage || dropped.front().line < damage->line)) damage = dropped.front();
    if (damage) files_.ReportUpstreamDamage(*damage);
    upstream_ = std::move(file.settings);
    upstreams_ = EffectiveUpstreams(upstream_, groups_);
}

void NodeList::FollowAddedUnit(int id) {
    // A new unit is no one's upstream yet: it closes no chain.
    if (const std::optional<int> served = upstream_.Group(kUserGroupName); served && *served != id)
        upstreams_[id] = *served;
}

void NodeList::ForgetUpstreamsOf(int id) {
    upstreams_.erase(id);
    if (upstream_.Empty()) return;
    // Entries naming a unit gone, or a group gone with it, are unknown to the groups now.
    UpstreamSettings settings = upstream_;
    DropUnsoundUpstreams(settings, {}, groups_);
    upstreams_ = EffectiveUpstreams(settings, groups_);
    if (settings == upstream_) return;
    upstream_ = std::move(settings);
    files_.WriteUpstream(upstream_);
}

void NodeList::CarryUpstreamsThroughImport(const std::vector<GroupParam>& before) {
    if (!catalogueLoaded_) {
        // The file was never read, so its ids cannot be carried to the map's: kept aside, not followed.
        files_.SetUpstreamAside();
        return;
    }
    std::unordered_map<std::string, int> mapIds;  // the first unit, in list order, of each name
    for (const GroupParam& group : groups_) {
        for (const auto& [id, node] : group.nodes) mapIds.emplace(node.name, id);
    }
    const auto carried = [&](int id) -> std::optional<int> {
        const NodeParam* node = FindNodeIn(before, id);
        if (!node) return std::nullopt;
        auto found = mapIds.find(node->name);
        return found == mapIds.end() ? std::nullopt : std::optional(found->second);
    };
    UpstreamSettings settings;
    for (const auto& [id, upstream] : upstream_.Units()) {
        const std::optional<int> unit = carried(id);
        const std::optional<int> through = carried(upstream);
        if (unit && through) settings.SetUnit(*unit, through);
    }
    for (const auto& [group, upstream] : upstream_.Groups()) {
        const std::string& name = group;  // a lambda takes no structured binding before C++20's clang 16
        const bool kept = std::any_of(groups_.begin(), groups_.end(),
                                      [&name](const GroupParam& mapGroup) { return mapGroup.name == name; });
        const std::optional<int> through = carried(upstream);
        if (kept && through) settings.SetGroup(group, through);
    }
    // What the map's new shape would make wrong (a chain closed through a group's new units) is told.
    for (const FileDamage& dropped : DropUnsoundUpstreams(settings, {}, groups_))
        prompter_.Show(kNotCarriedText + dropped.what + ".", kCaptionWarning);
    upstream_ = std::move(settings);
    upstreams_ = EffectiveUpstreams(upstream_, groups_);
    files_.WriteUpstream(upstream_);
}

}  // namespace kestal
