// NodeList: opening a station's list, its units and groups, and what it writes when it goes. The
// list's other concerns lie in node_list_*.cpp beside it.
#include "network/node_list.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "network/command_queue.h"
#include "network/group_search.h"
#include "network/notify/notice_delivery.h"
#include "network/station_journal.h"
#include "platform/station_folder.h"
#include "snmp/snmp_settings_file.h"
#include "snmp/unit_table.h"
#include "store/db_store.h"
#include "store/store_settings.h"

namespace kestal {

namespace fs = std::filesystem;

// The public constructors each load one input and delegate, so the settings and the catalogue are
// at hand before the const members are initialised.
NodeList::NodeList(const fs::path& stationFolder, Prompter& prompter, Access access)
    : NodeList(stationFolder, prompter, ShowProblems(LoadSnmpSettings(DataFolder(stationFolder)), prompter), access) {}

NodeList::NodeList(const fs::path& stationFolder, Prompter& prompter, const SnmpSettings& settings, Access access)
    : NodeList(stationFolder, prompter, settings, access, LoadBoards(stationFolder, prompter)) {}

// boardTypes_ binds to *catalogue_, so catalogue_ must stay declared before it in the header. A
// catalogue that could not be loaded becomes an empty one, which keeps that reference valid.
NodeList::NodeList(const fs::path& stationFolder, Prompter& prompter, const SnmpSettings& settings, Access access,
                   std::optional<board_type::Catalogue> catalogue)
    : stationFolder_(stationFolder),
      prompter_(prompter),
      settings_(settings),
      access_(access),
      catalogueLoaded_(catalogue.has_value()),
      catalogue_(std::make_shared<const board_type::Catalogue>(std::move(catalogue).value_or(board_type::Catalogue{}))),
      boardTypes_(*catalogue_),
      rootPath_(stationFolder),
      files_(DataFolder(stationFolder), prompter) {
    // Build comes first because the consumers refer to the store and the journal it creates.
    Build();
    RegisterPollConsumers();
}

std::optional<board_type::Catalogue> NodeList::LoadBoards(const fs::path& stationFolder, Prompter& prompter) {
    return board_type::LoadCatalogue(DataFolder(stationFolder), prompter);
}

void NodeList::Build() {
    // An empty table and an empty store are still made, so table_ and store_ are never null for
    // the other methods, the destructor's Save among them.
    if (!catalogueLoaded_) {
        table_ = std::make_unique<UnitTable>(std::vector<UnitAddress>{}, boardTypes_, settings_);
        store_ = std::make_unique<DbStore>(boardTypes_, prompter_);
        return;
    }
    LoadNodeList();
    LoadMaintenance();
    // The communities must be loaded before BuildUnits, which hands them to the unit table when it
    // makes it.
    LoadCommunities();
    unitSnmp_ = files_.ReadUnitSnmp();
    FixWorkingFolder();
    BuildUnits();
    store_ = std::make_unique<DbStore>(std::vector<BoardList>{}, rootPath_, std::vector<std::string>{},
                                       std::vector<int>{}, boardTypes_, prompter_,
                                       access_ == Access::ReadOnly ? StoreAccess::ReadOnly : StoreAccess::ReadWrite);
    for (const auto& [id, unit] : units_) store_->TakeUnit(Boards(id), id, unit.name);
    UseStoreSettings();
    // Only a ReadWrite list gets a journal. FilesOnly skips this block but still takes part in the
    // file upkeep further down.
    if (access_ == Access::ReadWrite) {
        if (StationDb* station = store_->Station()) recordedLastPoll_ = station->LastPoll();
        // A run that ended within the second (a cron run after one that was killed) stored that
        // second: the first poll waits it out, as every later one does, for the databases take one
        // update per second.
        if (recordedLastPoll_) lastStored_ = static_cast<std::time_t>(recordedLastPoll_->time);
        journal_ = std::make_unique<StationJournal>(DataFolder(stationFolder_), JournalPath(), prompter_, clock_());
        RestoreSilentPolls();
    }
    LoadComments();
    LoadChecked();
    LoadUpstream();
    if (access_ != Access::ReadOnly) {
        files_.MarkRead();
        // Writes killed before their rename left temporary files behind; nothing else would remove them.
        files_.RemoveStaleTemporaries();
        RemoveStaleTemporaries(store_->RrdFolder());
    }
    if (journal_) StartNotifications();
}

void NodeList::UseStoreSettings() {
    const StoreSettings settings = ShowProblems(LoadStoreSettings(DataFolder(stationFolder_)), prompter_);
    if (!settings.remote) {
        store_->UseCache(settings.rrdcached);
    } else {
        // Only a Unix socket address takes the remote folder along; for another address the root
        // passed on is empty.
        const fs::path root = IsUnixSocketAddress(settings.rrdcached) ? settings.remoteFolder : fs::path();
        const std::string problem =
            store_->UseRemote(settings.rrdcached, root, DataFolder(stationFolder_) / kSpoolFileName);
        if (!problem.empty()) prompter_.Show(problem, kCaptionWarning);
    }
    // Build asks the store for its station database right after this method returns, so the
    // request to keep one has to be made here.
    if (access_ == Access::ReadWrite) store_->KeepStationDb(settings.stationName);
}

// Works in two passes: the first fills units_ and the address list from the groups, the second
// gives each poller the boards recorded for its unit. The table has to be made between them, since
// the pollers come from it.
void NodeList::BuildUnits() {
    std::vector<UnitAddress> addresses;
    const fs::path rrdFolder = rootPath_ / "rrd";
    for (const GroupParam& group : groups_) {
        for (const auto& [id, node] : group.nodes) {
            // An id listed again is the unit of its first entry: asked once, at that entry's address.
            if (units_.count(id)) continue;
            addresses.push_back(UnitAddress{id, node.ip});
            Unit unit{id, node.name, node.ip, group.name, false, {}};
            // Boards are keyed by slot, so if two records name the same slot, the type of the
            // later one stays.
            for (const UnitBoard& board : RecordedBoards(rrdFolder, node.name, boardTypes_))
                unit.boards[board.slot].type = board.type;
            units_.emplace(id, std::move(unit));
        }
    }
    table_ = std::make_unique<UnitTable>(addresses, boardTypes_, settings_, communities_, UnitTimings());
    for (const auto& [id, unit] : units_) {
        if (UnitPoller* poller = table_->Find(id)) poller->SetKnownBoards(Boards(id));
    }
}

// What Save could not write is not passed on from here; a caller that has to report it calls Save
// itself beforehand.
NodeList::~NodeList() {
    Save();
    // The next program to poll this station (the window after kestal-cli, or the other way round)
    // stores in a later second than this one did.
    WaitOutSecond(lastStored_);
}

WriteFailures NodeList::Save() {
    TakeFailures();  // logged where they happened; these are the save's own
    SaveComments();
    if (imported_)
        files_.RemoveChecked();
    else
        SaveChecked();
    store_->Save();
    return TakeFailures();
}

bool NodeList::Exists(const std::string& ip, const std::string& name) const {
    return NameOrAddressTaken(groups_, ip, name);
}

std::optional<int> NodeList::FindUnitByAddress(const std::string& ip) const {
    return FindUnitByAddressIn(groups_, ip);
}

std::vector<int> NodeList::FindUnitsByHost(const std::string& host) const {
    return FindUnitsByHostIn(groups_, host);
}

// Enters the unit in the group and in units_ before the table asks it, then merges the boards
// found, and only then registers it with the store, which is given those merged boards. It does
// not check whether the name or address is in use; Exists answers that.
int NodeList::AddNode(const std::string& ip, const std::string& name, WriteFailures* failures) {
    TakeFailures();  // anything left from before is logged where it happened and is not this addition's
    auto user = std::find_if(groups_.begin(), groups_.end(),
                             [](const GroupParam& group) { return group.name == kUserGroupName; });
    if (user == groups_.end()) user = groups_.insert(groups_.end(), GroupParam{kUserGroupName, {}});
    const int id = NextId();
    user->nodes[id] = NodeParam{id, ip, name, kUserGroupName, {}};
    units_.insert_or_assign(id, Unit{id, name, ip, kUserGroupName, false, {}});
    table_->AddUnit(id, ip);
    MergeBoards(id);
    store_->AddUnit(Boards(id), id, name);
    FollowAddedUnit(id);
    IndexMaintenance();  // the group's and the network's periods cover the new unit
    SaveNodeList();
    SaveChecked();
    const WriteFailures failed = TakeFailures();
    if (failures) *failures = failed;
    return id;
}

// Counts up from maxId_ while it can. After that it walks the sorted ids with a candidate starting
// at 0: for 0, 0, 1, 3 the candidate becomes 1, ignores the second 0, becomes 2 at the 1, and the
// 3 ends the walk, giving 2. The walk relies on GetIds returning ascending order; repeated ids do
// no harm.
int NodeList::NextId() {
    if (maxId_ < std::numeric_limits<int>::max()) return ++maxId_;
    // The counter is spent (an id of 2147483647 was read): the smallest id no unit holds.
    const std::vector<int> ids = GetIds();
    int id = 0;
    for (int taken : ids) {
        if (taken == id) ++id;
        else if (taken > id) break;
    }
    return id;
}

WriteFailures NodeList::RemoveNode(int id) {
    TakeFailures();
    table_->RemoveUnit(id);
    store_->RemoveUnit(id);
    units_.erase(id);
    unplacedPolled_.erase(id);
    unplacedComments_.erase(id);
    // The communities file, like the timing file below, is rewritten only if the unit had an entry
    // of its own.
    if (communities_.erase(id) > 0) SaveCommunities();
    if (unitSnmp_.erase(id) > 0) SaveUnitSnmp();
    for (auto group = groups_.begin(); group != groups_.end(); ++group) {
        if (group->nodes.erase(id) == 0) continue;
        // Erasing the group invalidates the iterator, so the loop must end directly after it.
        if (group->nodes.empty()) groups_.erase(group);
        break;
    }
    // The upstreams and the maintenance periods are tidied only after the group loop, because both
    // depend on whether the group went with its last unit. GroupGone reads that from groups_.
    ForgetUpstreamsOf(id);
    // The unit's own periods go, and those of its group when it was the group's last unit.
    DropMaintenance([this, id](const MaintenancePeriod& period) {
        return (period.target.kind == MaintenanceTarget::Kind::Unit && period.target.unit == id) ||
               GroupGone(period, groups_);
    });
    SaveNodeList();
    SaveChecked();
    SaveComments();
    return TakeFailures();
}

const NodeParam* NodeList::FindNode(int id) const {
    return FindNodeIn(groups_, id);
}

// The pointer leads into the map: it stays valid while other units are added or removed, and ends
// when this unit is erased.
const Unit* NodeList::FindUnit(int id) const {
    auto found = units_.find(id);
    return found == units_.end() ? nullptr : &found->second;
}

Unit* NodeList::FindUnitToChange(int id) {
    auto found = units_.find(id);
    return found == units_.end() ? nullptr : &found->second;
}

// Null means either an unknown unit or a slot without a current board; the caller cannot tell
// which.
BoardState* NodeList::FindBoardToChange(int id, int slot) {
    Unit* unit = FindUnitToChange(id);
    if (!unit) return nullptr;
    auto found = unit->boards.find(slot);
    return found == unit->boards.end() ? nullptr : &found->second;
}

std::vector<int> NodeList::GetIds() const {
    std::vector<int> ids;
    for (const GroupParam& group : groups_) {
        for (const auto& [id, node] : group.nodes) ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::vector<std::string> NodeList::GetNames() const {
    std::vector<std::string> names;
    // The ids come from groups_, where FindNode looks too, so the result can be dereferenced
    // without a check.
    for (int id : GetIds()) names.push_back(FindNode(id)->name);
    return names;
}

std::vector<int> NodeList::UnitIds() const {
    std::vector<int> ids;
    for (const auto& [id, unit] : units_) ids.push_back(id);
    return ids;
}

std::string NodeList::Community(int id) const { return table_->Community(id); }

// The table takes the new community before the file is written, so a false from the save leaves
// the change in force for this list. A false from the first check means nothing changed.
bool NodeList::SetCommunity(int id, const std::string& community) {
    if (!table_->Find(id) || !StorableCommunity(community)) return false;
    table_->SetCommunity(id, community);
    // A community equal to the station's default is kept as no entry, so the unit goes on
    // following the default if that is changed later.
    if (community == settings_.community)
        communities_.erase(id);
    else
        communities_[id] = community;
    return SaveCommunities();
}

SnmpTiming NodeList::Timing(int id) const { return table_->Timing(id); }

bool NodeList::SetTiming(int id, const SnmpTiming& timing) {
    if (!table_->Find(id)) return false;
    // The second condition refuses a timeout that does not survive the conversion through
    // TimeoutMs. The stored entry is built from that value, so the file would otherwise hold a
    // different timeout from the one in use.
    if (!SnmpTimingProblem(timing.TimeoutMs(), timing.retries).empty() ||
        timing.timeout != std::chrono::milliseconds(timing.TimeoutMs()))
        return false;
    table_->SetTiming(id, timing);
    // With a station timing of 2000 ms and 3 retries, setting exactly that drops the unit's entry,
    // while 5000 ms and 3 retries stores one.
    if (timing == settings_.Timing())
        unitSnmp_.erase(id);
    else
        unitSnmp_[id] = UnitSnmpEntry{timing.TimeoutMs(), timing.retries};
    return SaveUnitSnmp();
}

std::optional<int> NodeList::FindUnitByName(const std::string& name) const {
    return FindUnitByNameIn(groups_, name);
}

// Reading the failures also clears them, which is why a writing operation calls this twice: once
// at its start to discard older failures, and once at its end to collect its own. An extra call in
// between would lose failures from the result.
WriteFailures NodeList::TakeFailures() {
    WriteFailures failures = files_.TakeWriteFailures();
    failures.Add(store_->TakeWriteFailures());
    failures.Add(std::exchange(maintenanceFailures_, WriteFailures{}));
    return failures;
}

}  // namespace kestal
