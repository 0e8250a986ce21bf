#pragma once
// Which units each maintenance period covers, worked out once when the periods or the groups change, so
// that "which units are under maintenance now" costs one look at each period and one entry per unit
// covered: the journal asks it at every poll of ten thousand units.
//
// A unit's period covers the unit while its id has the name the period was set for; a group's, every
// unit the group lists; the network's, every unit. Immutable once built: the node list and the views
// copied out of it share one.
#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <vector>

#include "model/maintenance_period.h"
#include "network/node_param.h"

namespace kestal {

class MaintenanceIndex {
public:
    MaintenanceIndex() = default;
    MaintenanceIndex(std::vector<MaintenancePeriod> periods, const std::vector<GroupParam>& groups);

    const std::vector<MaintenancePeriod>& Periods() const { return periods_; }
    // Every unit under maintenance at `at`, with the end of the occurrence that covers it (the latest
    // when several do).
    std::map<int, int64_t> UnitsCovered(std::time_t at) const;
    // The end of the occurrence that covers the unit at `at` (the latest when several do); none when
    // none does.
    std::optional<int64_t> UnitCoveredUntil(int id, std::time_t at) const;
    // The periods set on exactly this target, in number order.
    std::vector<MaintenancePeriod> PeriodsOf(const MaintenanceTarget& target) const;

private:
    std::vector<MaintenancePeriod> periods_;
    std::vector<std::vector<int>> units_;  // per period: the ids it covers, ascending, each once
};

}  // namespace kestal
