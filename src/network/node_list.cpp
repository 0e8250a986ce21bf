#include "network/node_list.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <system_error>
#include <thread>

#include "network/group_search.h"
#include "network/map_import.h"
#include "network/side_file_positions.h"
#include "network/station_journal.h"
#include "platform/station_folder.h"
#include "snmp/snmp_settings.h"
#include "snmp/unit_table.h"
#include "platform/atomic_file.h"
#include "store/db_store.h"
#include "store/file_keeping.h"
#include "store/station_db.h"
#include "store/store_settings.h"

namespace kestal {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUnknownUnitName = "Unkn";

constexpr const char* kDbFolderGoneText =
    "Папка по указанному пути больше не существует! Будет использоваться корневая папка программы.";
constexpr const char* kEmptyGroupsDroppedText =
    "Одна или несколько групп на карте сети не содержит блоков ТКЛ! Такие группы не были сохранены в "
    "программу.";

constexpr const char* kMapNotSavedText = "Не удалось записать список блоков в папку ";


}  // namespace

NodeList::NodeList(const fs::path& stationFolder, Prompter& prompter, Access access)
    : NodeList(stationFolder, prompter, ShowProblems(LoadSnmpSettings(DataFolder(stationFolder)), prompter), access) {}

NodeList::NodeList(const fs::path& stationFolder, Prompter& prompter, const SnmpSettings& settings, Access access)
    : NodeList(stationFolder, prompter, settings, access, LoadBoards(stationFolder, prompter)) {}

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
    Build();
    RegisterPollConsumers();
}

std::optional<board_type::Catalogue> NodeList::LoadBoards(const fs::path& stationFolder, Prompter& prompter) {
    return board_type::LoadCatalogue(DataFolder(stationFolder), prompter);
}

void NodeList::Build() {
    if (!catalogueLoaded_) {
        table_ = std::make_unique<UnitTable>(std::vector<UnitAddress>{}, boardTypes_, settings_);
        store_ = std::make_unique<DbStore>(boardTypes_, prompter_);
        return;
    }
    LoadNodeList();
    LoadCommunities();
    unitSnmp_ = files_.ReadUnitSnmp();
    FixWorkingFolder();
    BuildUnits();
    store_ = std::make_unique<DbStore>(std::vector<BoardList>{}, rootPath_, std::vector<std::string>{},
                                       std::vector<int>{}, boardTypes_, prompter_,
                                       access_ == Access::ReadOnly ? StoreAccess::ReadOnly : StoreAccess::ReadWrite);
    for (const auto& [id, unit] : units_) store_->TakeUnit(Boards(id), id, unit.name);
    UseStoreSettings();
    if (access_ == Access::ReadWrite) {
        if (StationDb* station = store_->Station()) recordedLastPoll_ = station->LastPoll();
        journal_ = std::make_unique<StationJournal>(DataFolder(stationFolder_), JournalPath(), prompter_, clock_());
        RestoreSilentPolls();
    }
    LoadComments();
    LoadChecked();
    if (access_ != Access::ReadOnly) {
        files_.MarkRead();
        // Writes killed before their rename left temporary files behind; nothing else would remove them.
        files_.RemoveStaleTemporaries();
        RemoveStaleTemporaries(store_->RrdFolder());
    }
}

void NodeList::UseStoreSettings() {
    const StoreSettings settings = ShowProblems(LoadStoreSettings(DataFolder(stationFolder_)), prompter_);
    if (!settings.remote) {
        store_->UseCache(settings.rrdcached);
    } else {
        const fs::path root = IsUnixSocketAddress(settings.rrdcached) ? settings.remoteFolder : fs::path();
        const std::string problem =
            store_->UseRemote(settings.rrdcached, root, DataFolder(stationFolder_) / kSpoolFileName);
        if (!problem.empty()) prompter_.Show(problem, kCaptionWarning);
    }
    if (access_ == Access::ReadWrite) store_->KeepStationDb(settings.stationName);
}

void NodeList::BuildUnits() {
    std::vector<UnitAddress> addresses;
    const fs::path rrdFolder = rootPath_ / "rrd";
    for (const GroupParam& group : groups_) {
        for (const auto& [id, node] : group.nodes) {
            // An id listed again is the unit of its first entry: asked once, at that entry's address.
            if (units_.count(id)) continue;
            addresses.push_back(UnitAddress{id, node.ip});
            Unit unit{id, node.name, node.ip, group.name, false, {}};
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

void NodeList::FixWorkingFolder() {
    const std::string setting = ReadDbFolder();
    if (setting.empty()) return;
    if (setting.find('\0') != std::string::npos) {
        files_.ReportDbFolderDamaged();
        return;
    }
    std::error_code ec;
    if (fs::is_directory(setting, ec) && fs::is_directory(fs::path(setting) / "rrd", ec)) {
        rootPath_ = setting;
        return;
    }
    prompter_.Show(kDbFolderGoneText, kCaptionWarning);
    if (access_ != Access::ReadOnly) files_.RemoveDbFolderSetting();
}

NodeList::~NodeList() {
    Save();
    // The next program to poll this station (the window after kestal-cli, or the other way round)
    // stores in a later second than this one did.
    WaitOutSecond(lastStored_);
}

// A database takes one update per second: readings stored in the second of the last ones would all be
// refused. A clock that was set back by more than a moment is not waited for (those updates fail and
// are reported).
void NodeList::WaitOutSecond(std::time_t stored) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (std::time_t now = clock_(); now <= stored && stored - now < 2; now = clock_()) {
        if (std::chrono::steady_clock::now() >= deadline) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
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
    SaveNodeList();
    SaveChecked();
    const WriteFailures failed = TakeFailures();
    if (failures) *failures = failed;
    return id;
}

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
    if (communities_.erase(id) > 0) SaveCommunities();
    if (unitSnmp_.erase(id) > 0) SaveUnitSnmp();
    for (auto group = groups_.begin(); group != groups_.end(); ++group) {
        if (group->nodes.erase(id) == 0) continue;
        if (group->nodes.empty()) groups_.erase(group);
        break;
    }
    SaveNodeList();
    SaveChecked();
    SaveComments();    return TakeFailures();
}

const NodeParam* NodeList::FindNode(int id) const {
    return FindNodeIn(groups_, id);
}

const Unit* NodeList::FindUnit(int id) const {
    auto found = units_.find(id);
    return found == units_.end() ? nullptr : &found->second;
}

Unit* NodeList::FindUnitToChange(int id) {
    auto found = units_.find(id);
    return found == units_.end() ? nullptr : &found->second;
}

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
    for (int id : GetIds()) names.push_back(FindNode(id)->name);
    return names;
}

std::vector<int> NodeList::UnitIds() const {
    std::vector<int> ids;
    for (const auto& [id, unit] : units_) ids.push_back(id);
    return ids;
}

BoardList NodeList::Boards(int id) const {
    const Unit* unit = FindUnit(id);
    return unit ? CurrentBoards(*unit) : BoardList{};
}

std::string NodeList::BoardName(int id, int slot) const {
    const UnitPoller* poller = table_->Find(id);
    return poller ? poller->BoardName(slot) : std::string();
}

const board_type::BoardType& NodeList::GetBoardTypeBySlot(int id, int slot) const {
    const Unit* unit = FindUnit(id);
    if (!unit) return board_type::EmptyBoardType();
    auto found = unit->boards.find(slot);
    return found == unit->boards.end() || !found->second.type ? board_type::EmptyBoardType() : *found->second.type;
}

BoardList NodeList::FormerBoards(int id) const {
    const UnitDb* record = store_->Find(id);
    return record ? record->FormerBoards() : BoardList{};
}

std::vector<int> NodeList::Discover(WriteFailures* failures) {
    TakeFailures();
    // A unit whose silence the journal holds open was silent at the last poll: most likely it still
    // is, and its timeout window would keep the whole tree waiting.
    std::vector<int> silentBefore;
    for (const auto& [id, state] : JournalStates().units)
        if (state.silentSince != 0) silentBefore.push_back(id);
    const std::vector<int> changed = table_->Discover(silentBefore);
    for (int id : changed) {
        MergeBoards(id);
        RegisterAgain(id);
    }
    for (auto& [id, unit] : units_) {
        if (const UnitPoller* poller = table_->Find(id)) unit.modelKnown = !poller->ModelUnknown();
    }
    const WriteFailures failed = TakeFailures();
    if (failures) *failures = failed;
    return changed;
}

std::map<int, int64_t> NodeList::StartTimes() { return table_->StartTimes(); }

std::optional<BoardReadings> NodeList::ReadBoard(int id, int slot) {
    BoardState* board = FindBoardToChange(id, slot);
    if (!board) return BoardReadings{};
    std::optional<BoardReadings> readings = table_->ReadBoard(id, slot);
    if (readings) board->lastReadings = *readings;
    return readings;
}

bool NodeList::ModelUnknown(int id) const {
    const UnitPoller* poller = table_->Find(id);
    return poller && (!poller->Discovered() || poller->ModelUnknown());
}

BoardReadings NodeList::LastReadings(int id, int slot) const {
    const Unit* unit = FindUnit(id);
    if (!unit) return {};
    auto found = unit->boards.find(slot);
    return found == unit->boards.end() ? BoardReadings{} : found->second.lastReadings;
}

std::string NodeList::Community(int id) const { return table_->Community(id); }

bool NodeList::SetCommunity(int id, const std::string& community) {
    if (!table_->Find(id) || !StorableCommunity(community)) return false;
    table_->SetCommunity(id, community);
    if (community == settings_.community)
        communities_.erase(id);
    else
        communities_[id] = community;
    return SaveCommunities();
}

SnmpTiming NodeList::Timing(int id) const { return table_->Timing(id); }

bool NodeList::SetTiming(int id, const SnmpTiming& timing) {
    if (!table_->Find(id)) return false;
    if (!SnmpTimingProblem(timing.TimeoutMs(), timing.retries).empty() ||
        timing.timeout != std::chrono::milliseconds(timing.TimeoutMs()))
        return false;
    table_->SetTiming(id, timing);
    if (timing == settings_.Timing())
        unitSnmp_.erase(id);
    else
        unitSnmp_[id] = UnitSnmpEntry{timing.TimeoutMs(), timing.retries};
    return SaveUnitSnmp();
}

std::map<int, SnmpTiming> NodeList::UnitTimings() const {
    std::map<int, SnmpTiming> timings;
    for (const auto& [id, entry] : unitSnmp_) timings[id] = TimingOf(entry, settings_.Timing());
    return timings;
}

bool NodeList::SaveUnitSnmp() { return files_.WriteUnitSnmp(unitSnmp_); }

std::optional<NodeList::StoredBoard> NodeList::FindStoredBoard(int id, int slot) const {
    const Unit* unit = FindUnit(id);
    if (!unit) return std::nullopt;
    if (auto current = unit->boards.find(slot); current != unit->boards.end())
        return StoredBoard{BoardKey{slot}, current->second.type};
    for (const UnitBoard& former : FormerBoards(id)) {
        if (former.slot == slot) return StoredBoard{BoardKey{slot, former.type->index}, former.type};
    }
    return std::nullopt;
}

GraphPicture NodeList::Graph(int id, const BoardKey& board, int param, int64_t start, int64_t end,
                             const fs::path& picture) {
    return Graph(id, board, PlainGraph(param), start, end, picture);
}

GraphPicture NodeList::Graph(int id, const BoardKey& board, const GraphOptions& options, int64_t start, int64_t end,
                             const fs::path& picture) {
    if (UnitDb* record = store_->Find(id)) {
        FlushBoard(id, board);
        return record->Graph(start, end, board, options, picture);
    }
    GraphPicture none;
    none.path = picture.empty() ? RrdFolder() / kGraphPictureName : picture;
    return none;
}

GraphPicture NodeList::GraphInMemory(int id, const BoardKey& board, const GraphOptions& options, int64_t start,
                                     int64_t end) {
    UnitDb* record = store_->Find(id);
    if (!record) return {};
    FlushBoard(id, board);
    return record->GraphInMemory(start, end, board, options);
}

GraphValues NodeList::Values(int id, const BoardKey& board, const std::vector<int>& params, int64_t start,
                             int64_t end) {
    UnitDb* record = store_->Find(id);
    if (!record) return {};
    FlushBoard(id, board);
    return record->Values(start, end, board, params);
}

ExportOutcome NodeList::Export(int id, const BoardKey& board, int64_t start, int64_t end, const fs::path& file) {
    if (UnitDb* record = store_->Find(id)) {
        FlushBoard(id, board);
        return record->Export(start, end, board, file);
    }
    return {};
}

std::vector<HistoryBoard> NodeList::HistoryBoards(int id) const {
    const UnitDb* record = store_->Find(id);
    return record ? record->HistoryBoards() : std::vector<HistoryBoard>{};
}

std::string NodeList::RrdCacheAddress() const { return store_->CacheAddress(); }

void NodeList::FlushBoard(int id, const BoardKey& board) {
    // A caching daemon may hold the latest readings: they must reach the file before it is read.
    const UnitDb* record = store_->Find(id);
    if (const BoardDb* db = record ? record->FindBoard(board) : nullptr) store_->FlushForRead(db->path);
}

std::set<int> NodeList::PolledSlots(int id) const {
    const Unit* unit = FindUnit(id);
    return unit ? PolledSlotsOf(*unit) : std::set<int>{};
}

bool NodeList::IsPolled(int id, int slot) const { return PolledSlots(id).count(slot) > 0; }

WriteFailures NodeList::SetPolled(int id, const std::set<int>& slots) {
    Unit* unit = FindUnitToChange(id);
    if (!unit) return {};
    TakeFailures();
    for (auto& [slot, board] : unit->boards) board.polled = slots.count(slot) > 0;
    SaveChecked();
    return TakeFailures();
}

std::string NodeList::GetComment(int id, int slot) const {
    const Unit* unit = FindUnit(id);
    if (!unit) return {};
    auto found = unit->boards.find(slot);
    return found == unit->boards.end() ? std::string() : found->second.comment;
}

WriteFailures NodeList::SetComment(int id, int slot, const std::string& text) {
    BoardState* board = FindBoardToChange(id, slot);
    if (!board) return {};
    TakeFailures();
    board->comment = text;
    SaveComments();
    return TakeFailures();
}

std::optional<int> NodeList::FindUnitByName(const std::string& name) const {
    return FindUnitByNameIn(groups_, name);
}

WriteFailures NodeList::TakeFailures() {
    WriteFailures failures = files_.TakeWriteFailures();
    failures.Add(store_->TakeWriteFailures());
    return failures;
}

Limits NodeList::GetBounds(int id, int slot) const {
    const UnitDb* record = store_->Find(id);
    return record ? record->LimitsOf(slot) : Limits{};
}

WriteFailures NodeList::SetBound(int id, int slot, int param, double lower, double upper) {
    TakeFailures();
    if (UnitDb* record = store_->Find(id)) record->SetBound(slot, param, lower, upper);
    return TakeFailures();
}

Limits NodeList::TypeLimitsOf(int32_t index) const { return store_->TypeLimitsOf(index); }

WriteFailures NodeList::SetTypeLimit(int32_t index, int param, double lower, double upper) {
    TakeFailures();
    store_->SetTypeLimit(index, param, lower, upper);
    return TakeFailures();
}

void NodeList::RestoreSilentPolls() {
    if (const auto silentPolls = journal_->SilentPolls(kLongSilentPolls)) table_->RestoreSilentPolls(*silentPolls);
}

bool NodeList::CheckJournal() { return journal_ ? journal_->Check() : true; }

void NodeList::AwaitProbeAnswers(bool on) { table_->AwaitProbeAnswers(on); }

AlarmStates NodeList::JournalStates() { return journal_ ? journal_->States() : AlarmStates{}; }

fs::path NodeList::JournalPath() const { return DataFolder(stationFolder_) / "journal.sqlite"; }

const AlarmSettings& NodeList::Alarms() const {
    static const AlarmSettings none;
    return journal_ ? journal_->Alarms() : none;
}

WriteFailures NodeList::SetAlarms(AlarmSettings settings) {
    return journal_ ? journal_->SetAlarms(std::move(settings)) : WriteFailures{};
}

bool NodeList::SyncBoards() {
    table_->BeginCycle();  // a search of its own: units silent in the last poll are asked again
    return SyncBoards(nullptr);
}

bool NodeList::SyncBoards(std::vector<int>* appeared) {
    const std::map<int, BoardList> added = table_->FetchNewBoards();
    for (const auto& [id, boards] : added) {
        if (appeared) appeared->push_back(id);
        if (UnitDb* record = store_->Find(id)) record->CheckPlacement(boards);
        MergeBoards(id);
        RegisterAgain(id);
    }
    return !added.empty();
}

void NodeList::MergeBoards(int id, BoardsFrom from) {
    Unit* unit = FindUnitToChange(id);
    const UnitPoller* poller = table_->Find(id);
    if (!unit || !poller) return;
    const bool hadBoards = !unit->boards.empty();
    std::map<int, BoardState> boards;
    for (const UnitBoard& found : poller->Boards()) {
        auto kept = unit->boards.find(found.slot);
        BoardState state = kept != unit->boards.end() ? std::move(kept->second) : BoardState{};
        if (state.type != found.type) state.lastReadings.clear();
        state.type = found.type;
        boards.emplace(found.slot, std::move(state));
    }
    unit->boards = std::move(boards);
    if (hadBoards) return;
    // Positions read from the side files before any board of the unit was known count its boards now.
    // The entry applies as the file has it. Only for a unit that came back after it did not answer
    // does an empty entry hold no choice of the operator (it was written while no board was known):
    // every board is then polled. A file without an entry for the unit polls none of its boards.
    if (auto polled = unplacedPolled_.find(id); polled != unplacedPolled_.end()) {
        const std::optional<std::vector<int32_t>>& positions = polled->second;
        if (positions && from == BoardsFrom::Return && positions->empty()) {
            for (auto& [slot, board] : unit->boards) board.polled = true;
        } else {
            SetPolledPositions(*unit, positions.value_or(std::vector<int32_t>{}));
        }
        unplacedPolled_.erase(polled);
    }
    if (auto comments = unplacedComments_.find(id); comments != unplacedComments_.end()) {
        SetCommentsByPosition(*unit, comments->second);
        unplacedComments_.erase(comments);
    }
}

void NodeList::RegisterAgain(int id) {
    if (access_ == Access::ReadOnly || !table_->Find(id)) return;
    const NodeParam* node = FindNode(id);
    store_->AddUnit(Boards(id), id, node ? node->name : kUnknownUnitName);
}

void NodeList::RegisterAgain(const std::vector<int>& ids) {
    if (access_ == Access::ReadOnly) return;
    std::vector<DbStore::NewUnit> units;
    for (int id : ids) {
        if (!table_->Find(id)) continue;
        const NodeParam* node = FindNode(id);
        units.push_back({Boards(id), id, node ? node->name : kUnknownUnitName});
    }
    store_->AddUnits(units, 4);
}

fs::path NodeList::RrdFolder() const { return store_->RrdFolder(); }

HistoryBoard NodeList::StationHistory() const {
    const StationDb* station = store_->Station();
    return station ? station->History() : HistoryBoard{};
}

fs::path NodeList::StationDbPath() const { return StationHistory().database; }

bool NodeList::FlushForRead(const fs::path& file) { return store_->FlushForRead(file); }

void NodeList::LoadNodeList() {
    NodeListFile file = files_.ReadNodeList();
    for (GroupParam& group : file.groups) groups_.push_back(std::move(group));
    maxId_ = std::max(maxId_, file.maxId);
}

bool NodeList::SaveNodeList() { return files_.WriteNodeList(groups_); }

void NodeList::LoadComments() {
    // The file counts comments by position among the unit's current boards (side_file_positions.h); a
    // unit without known boards keeps them all until its boards are found.
    std::vector<GroupParam> carried = groups_;
    for (GroupParam& group : carried) {
        for (auto& [id, node] : group.nodes) node.comments.assign(Boards(id).size(), std::string());
    }
    files_.ReadComments(carried);
    std::set<int> taken;
    for (const GroupParam& group : carried) {
        for (const auto& [id, node] : group.nodes) {
            Unit* unit = FindUnitToChange(id);
            if (!unit || !taken.insert(id).second) continue;
            if (unit->boards.empty()) {
                if (!node.comments.empty()) unplacedComments_[id] = node.comments;
                continue;
            }
            SetCommentsByPosition(*unit, node.comments);
        }
    }
}

bool NodeList::SaveComments() {
    std::vector<GroupParam> carried = groups_;
    for (GroupParam& group : carried) {
        for (auto& [id, node] : group.nodes) {
            node.comments.clear();
            const Unit* unit = FindUnit(id);
            if (!unit) continue;
            if (auto unplaced = unplacedComments_.find(id); unplaced != unplacedComments_.end()) {
                node.comments = unplaced->second;
                continue;
            }
            node.comments = CommentsByPosition(*unit);
        }
    }
    return files_.WriteComments(carried);
}

void NodeList::LoadChecked() {
    CheckedFile file = files_.ReadChecked();
    if (!file.present) return;  // every board is polled
    for (auto& [id, unit] : units_) {
        auto entry = file.entries.find(id);
        // A damaged file may have lost the entry of any unit: those it names no entry for poll all
        // their boards rather than none.
        if (entry == file.entries.end() && file.damage) continue;
        const std::vector<int32_t> positions = entry == file.entries.end() ? std::vector<int32_t>{} : entry->second;
        if (unit.boards.empty()) {
            unplacedPolled_[id] = entry == file.entries.end() ? std::nullopt : std::optional(positions);
            continue;
        }
        SetPolledPositions(unit, positions);
    }
}

bool NodeList::SaveChecked() {
    CheckedBoards checked;
    for (const auto& [id, unit] : units_) {
        if (auto unplaced = unplacedPolled_.find(id); unplaced != unplacedPolled_.end()) {
            if (unplaced->second) checked[id] = *unplaced->second;
            continue;
        }
        checked[id] = PolledPositions(unit);
    }
    return files_.WriteChecked(checked);
}

void NodeList::LoadCommunities() {
    communities_ = files_.ReadCommunities();
}

bool NodeList::SaveCommunities() { return files_.WriteCommunities(communities_); }

std::string NodeList::ReadDbFolder() const { return files_.ReadDbFolder(); }

bool NodeList::WriteDbFolder(const std::string& folder) { return files_.WriteDbFolder(folder); }

NodeList::DbFolderMove NodeList::MoveDatabases(const std::string& folder) {
    if (access_ == Access::ReadOnly) return DbFolderMove::NotCreated;
    const fs::path rrdFolder = RrdFolder();
    if (folder == rootPath_.string() || (!rrdFolder.empty() && folder == rrdFolder.string()))
        return DbFolderMove::Current;
    // The same folders under other spellings ("/st/", "/st/../st") are the current folder too.
    std::error_code ec;
    if (fs::equivalent(folder, rootPath_, ec) || (!rrdFolder.empty() && fs::equivalent(folder, rrdFolder, ec)))
        return DbFolderMove::Current;
    const bool allMoved = store_->SetFolder(folder);
    if (store_->RrdFolder() != fs::path(folder) / "rrd") return DbFolderMove::NotCreated;
    rootPath_ = folder;
    if (!WriteDbFolder(folder)) return DbFolderMove::NotSaved;
    return allMoved ? DbFolderMove::Moved : DbFolderMove::PartlyMoved;
}

std::vector<fs::path> NodeList::ResetLimits() { return store_->ResetLimits(); }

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
    groups_ = std::move(imported.map->groups);
    maxId_ = imported.map->maxId;
    // The map numbers its units afresh: a community kept under an id could go to another unit.
    communities_.clear();
    files_.RemoveCommunities();
    unitSnmp_.clear();
    files_.RemoveUnitSnmp();
    imported_ = true;
    files_.MarkRead();  // the imported list is now the one on file: its side files follow it
    return true;
}

void NodeList::DropEmptyGroups(std::vector<GroupParam>& collected) {
    if (RemoveEmptyGroups(collected)) prompter_.Show(kEmptyGroupsDroppedText, kCaptionMessage);
}

}  // namespace kestal
