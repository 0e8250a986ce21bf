/*
 * Turns period targets into sorted lists of unit ids when it is built, then answers by looking
 * those lists up. periods_ and units_ run in parallel: units_[i] belongs to periods_[i], and no
 * query changes either. The queries take the end of the running occurrence from OccurrenceEnd and
 * keep the latest where periods overlap.
 */
#include "network/maintenance/maintenance_index.h"

#include <algorithm>
#include <set>

namespace kestal {

namespace {

std::vector<int> CoveredIds(const MaintenanceTarget& target, const std::vector<GroupParam>& groups) {
    if (target.kind == MaintenanceTarget::Kind::Unit) {
        // A unit listed twice is the unit of its first entry.
        for (const GroupParam& group : groups) {
            auto node = group.nodes.find(target.unit);
            if (node == group.nodes.end()) continue;
            // Another name under this id covers nothing; an empty target name accepts whatever
            // name the id has now.
            if (!target.name.empty() && node->second.name != target.name) return {};
            return {target.unit};
        }
        return {};
    }
    // The set drops ids listed in several groups and yields them ascending, as binary_search and
    // the end hint need.
    std::set<int> ids;
    for (const GroupParam& group : groups) {
        if (target.kind == MaintenanceTarget::Kind::Group && group.name != target.name) continue;
        for (const auto& entry : group.nodes) ids.insert(entry.first);
    }
    return {ids.begin(), ids.end()};
}

}  // namespace

MaintenanceIndex::MaintenanceIndex(std::vector<MaintenancePeriod> periods, const std::vector<GroupParam>& groups)
    : periods_(std::move(periods)) {
    units_.reserve(periods_.size());
    // Reads the member, because the parameter `periods` has been moved from.
    for (const MaintenancePeriod& period : periods_) units_.push_back(CoveredIds(period.target, groups));
}

std::map<int, int64_t> MaintenanceIndex::UnitsCovered(std::time_t at) const {
    std::map<int, int64_t> covered;
    for (size_t i = 0; i < periods_.size(); ++i) {
        const std::optional<int64_t> end = OccurrenceEnd(periods_[i], static_cast<int64_t>(at));
        if (!end) continue;
        if (covered.empty()) {
            // The ids are ascending: each goes in at the end, without a search.
            for (int id : units_[i]) covered.emplace_hint(covered.end(), id, *end);
            continue;
        }
        for (int id : units_[i]) {
            // Ends 100 and 200 for the same unit leave 200, whichever period comes first.
            auto [entry, added] = covered.emplace(id, *end);
            if (!added) entry->second = std::max(entry->second, *end);
        }
    }
    return covered;
}

std::optional<int64_t> MaintenanceIndex::UnitCoveredUntil(int id, std::time_t at) const {
    std::optional<int64_t> until;
    for (size_t i = 0; i < periods_.size(); ++i) {
        if (!std::binary_search(units_[i].begin(), units_[i].end(), id)) continue;
        const std::optional<int64_t> end = OccurrenceEnd(periods_[i], static_cast<int64_t>(at));
        if (end && (!until || *end > *until)) until = end;
    }
    return until;
}

std::vector<MaintenancePeriod> MaintenanceIndex::PeriodsOf(const MaintenanceTarget& target) const {
    std::vector<MaintenancePeriod> found;
    for (const MaintenancePeriod& period : periods_) {
        // A unit is matched by id alone, so periods set under an earlier name are found too.
        const bool same = period.target.kind == target.kind &&
                          (target.kind == MaintenanceTarget::Kind::Network ||
                           (target.kind == MaintenanceTarget::Kind::Group ? period.target.name == target.name
                                                                          : period.target.unit == target.unit));
        if (same) found.push_back(period);
    }
    return found;
}

}  // namespace kestal
