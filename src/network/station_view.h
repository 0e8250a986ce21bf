#pragma once
// StationView: what the windows show of the station, copied out of the node list after each piece of
// work the core did. The core's thread owns the node list; the window reads this copy instead, so that
// nothing it shows or asks waits for a poll. Immutable once made and shared: a dialog may keep the view
// it opened with while the core publishes newer ones.
//
// Its queries answer as the node list's do at the moment the view was taken.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "catalogue/board_type.h"
#include "model/alarm_settings.h"
#include "model/journal_event.h"
#include "model/poll_statistics.h"
#include "model/history.h"
#include "model/limit_rules.h"
#include "model/notify_settings.h"
#include "model/snmp_settings.h"
#include "model/unit.h"
#include "network/maintenance/maintenance_index.h"
#include "network/node_param.h"
#include "network/upstream/upstream_settings.h"

namespace kestal {

class NodeList;

class StationView {
public:
    // What is kept of one unit besides its record.
    struct UnitExtras {
        std::map<int, std::string> boardNames;  // by slot, as the unit reported them
        BoardList formerBoards;
        std::vector<HistoryBoard> history;  // every board's stored history, current boards first
        std::string community;
        SnmpTiming timing;  // how the unit is asked
        bool modelUnknown = true;
        int64_t startTime = 0;  // 0: not known
    };

    // The view before any node list was built: no groups, no units, not loaded.
    StationView() = default;
    // The node list as it is now, with the units' start times as last asked and the journal's states.
    StationView(const NodeList& list, const std::map<int, int64_t>& startTimes, AlarmStates alarms = {});

    // False for the view before the node list was built.
    bool Loaded() const { return loaded_; }

    const std::vector<GroupParam>& Groups() const { return groups_; }
    bool Exists(const std::string& ip, const std::string& name) const;
    std::optional<int> FindUnitByAddress(const std::string& ip) const;
    std::vector<int> FindUnitsByHost(const std::string& host) const;
    const NodeParam* FindNode(int id) const;
    const Unit* FindUnit(int id) const;

    BoardList Boards(int id) const;
    std::string BoardName(int id, int slot) const;
    const board_type::BoardType& GetBoardTypeBySlot(int id, int slot) const;
    BoardList FormerBoards(int id) const;
    bool ModelUnknown(int id) const;
    BoardReadings LastReadings(int id, int slot) const;
    std::string Community(int id) const;
    // The timing the unit is asked with; the station's for an unknown id.
    SnmpTiming Timing(int id) const;
    const SnmpTiming& StationTiming() const { return stationTiming_; }
    int64_t StartTime(int id) const;

    std::set<int> PolledSlots(int id) const;
    bool IsPolled(int id, int slot) const;
    std::string GetComment(int id, int slot) const;
    Limits GetBounds(int id, int slot) const;
    Limits TypeLimitsOf(int32_t index) const;
    const board_type::Catalogue& BoardTypes() const;
    // The folder of the databases; empty when the catalogue could not be loaded.
    const std::filesystem::path& RrdFolder() const { return rrdFolder_; }
    // The stored history of a unit's board, current or former; null when there is none.
    const HistoryBoard* FindHistory(int id, const BoardKey& board) const;
    // The station's own database of poll figures (NodeList::StationHistory): no database (and no
    // type) when the station keeps none.
    const HistoryBoard& StationHistory() const { return stationHistory_; }
    // The last poll of an earlier run of the station (NodeList::RecordedLastPoll).
    const std::optional<RecordedPoll>& RecordedLastPoll() const { return recordedLastPoll_; }
    // The caching daemon the databases are written through; "" when none.
    const std::string& RrdCacheAddress() const { return rrdCacheAddress_; }
    // The alarm journal: its file, its rules, and its active events by unit and board.
    const std::filesystem::path& JournalPath() const { return journalPath_; }
    const AlarmSettings& Alarms() const { return alarmSettings_; }
    const AlarmStates& AlarmState() const { return alarms_; }
    // Upstream units: the unit's own setting and a group's (nullopt: none), every setting as kept, and
    // the upstream in effect of every unit that has one (NodeList::Upstreams).
    std::optional<int> OwnUpstream(int id) const { return upstreamSettings_.Unit(id); }
    std::optional<int> GroupUpstream(const std::string& group) const { return upstreamSettings_.Group(group); }
    const UpstreamSettings& UpstreamsAsSet() const { return upstreamSettings_; }
    const std::map<int, int>& Upstreams() const { return upstreams_; }

    // The maintenance periods and the units each covers (NodeList::Maintenance).
    const MaintenanceIndex& Maintenance() const { return *maintenance_; }
    // Every unit under maintenance at `at` with the end of the occurrence that covers it (one look for
    // the whole tree).
    std::map<int, int64_t> UnitsUnderMaintenance(std::time_t at) const { return maintenance_->UnitsCovered(at); }
    // The end of the maintenance that covers the unit at `at`; none when none does.
    std::optional<int64_t> MaintenanceUntil(int id, std::time_t at) const { return maintenance_->UnitCoveredUntil(id, at); }

    // The notification channels as last saved, every secret's value left out (which are set is told).
    const NotifySettings& Notifications() const { return notifySettings_; }

    // What is kept of a unit besides its record, in one look-up (the tree reads ten thousand units at
    // a time); null for an unknown unit.
    const UnitExtras* Extras(int id) const;

private:
    bool loaded_ = false;
    std::shared_ptr<const board_type::Catalogue> catalogue_;  // keeps the boards' types alive
    std::vector<GroupParam> groups_;
    std::map<int, Unit> units_;
    std::map<int, UnitExtras> extras_;
    std::map<int32_t, Limits> typeLimits_;
    std::filesystem::path rrdFolder_;
    HistoryBoard stationHistory_;
    std::optional<RecordedPoll> recordedLastPoll_;
    std::string rrdCacheAddress_;
    SnmpTiming stationTiming_;
    std::filesystem::path journalPath_;
    AlarmSettings alarmSettings_;
    AlarmStates alarms_;
    UpstreamSettings upstreamSettings_;
    std::map<int, int> upstreams_;
    std::shared_ptr<const MaintenanceIndex> maintenance_ = std::make_shared<const MaintenanceIndex>();
    NotifySettings notifySettings_;
};

}  // namespace kestal
