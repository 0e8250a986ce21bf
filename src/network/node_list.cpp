#include "network/node_list.h"

#include <algorithm>
#include <limits>
#include <system_error>

#include "network/board_realignment.h"
#include "network/map_import.h"
#include "platform/station_folder.h"
#include "snmp/unit_table.h"
#include "store/db_store.h"
#include "store/store_settings.h"

namespace kestal {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUnknownUnitName = "Unkn";
// The databases of a poll are written on both cores of the station's usual machine.
constexpr int kStoreThreads = 2;

constexpr const char* kDbFolderGoneText =
    "Папка по указанному пути больше не существует! Будет использоваться корневая папка программы.";
constexpr const char* kEmptyGroupsDroppedText =
    "Одна или несколько групп на карте сети не содержит блоков ТКЛ! Такие группы не были сохранены в "
    "программу.";

constexpr const char* kMapNotSavedText = "Не удалось записать список блоков в папку ";

const board_type::BoardType& EmptyBoardType() {
    static const board_type::BoardType empty;
    return empty;
}

const BoardList& EmptyBoardList() {
    static const BoardList empty;
    return empty;
}

}  // namespace

NodeList::NodeList(const fs::path& stationFolder, Prompter& prompter)
    : NodeList(stationFolder, prompter, LoadSnmpSettings(DataFolder(stationFolder))) {}

NodeList::NodeList(const fs::path& stationFolder, Prompter& prompter, const SnmpSettings& settings, Access access)
    : NodeList(stationFolder, prompter, settings, access, LoadBoards(stationFolder, prompter)) {}

NodeList::NodeList(const fs::path& stationFolder, Prompter& prompter, const SnmpSettings& settings, Access access,
                   std::optional<board_type::Catalogue> catalogue)
    : stationFolder_(stationFolder),
      prompter_(prompter),
      settings_(settings),
      access_(access),
      catalogueLoaded_(catalogue.has_value()),
      boardTypes_(std::move(catalogue).value_or(board_type::Catalogue{})),
      rootPath_(stationFolder),
      files_(DataFolder(stationFolder), prompter) {
    Build();
}

std::optional<board_type::Catalogue> NodeList::LoadBoards(const fs::path& stationFolder, Prompter& prompter) {
    return board_type::LoadCatalogue(DataFolder(stationFolder), prompter);
}

void NodeList::Build() {
    if (!catalogueLoaded_) {
        units_ = std::make_unique<UnitTable>(std::vector<UnitAddress>{}, boardTypes_, settings_);
        store_ = std::make_unique<DbStore>(boardTypes_, prompter_);
        return;
    }
    LoadNodeList();
    LoadCommunities();
    std::vector<UnitAddress> addresses;
    for (const GroupParam& group : groups_) {
        for (const auto& [id, node] : group.nodes) addresses.push_back(UnitAddress{id, node.ip});
    }
    units_ = std::make_unique<UnitTable>(addresses, boardTypes_, settings_, communities_);
    units_->FetchNewBoards();
    for (GroupParam& group : groups_) {
        for (auto& [id, node] : group.nodes) node.comments.assign(Boards(id).size(), std::string());
    }
    FixWorkingFolder();
    std::vector<BoardList> boardLists;
    std::vector<std::string> names;
    std::vector<int> ids = UnitIds();
    for (int id : ids) {
        boardLists.push_back(Boards(id));
        names.push_back(FindNode(id)->name);
    }
    if (access_ == Access::ReadOnly)
        store_ = std::make_unique<DbStore>(boardTypes_, prompter_);
    else
        store_ = std::make_unique<DbStore>(boardLists, rootPath_, names, ids, boardTypes_, prompter_);
    store_->UseCache(LoadStoreSettings(DataFolder(stationFolder_)).rrdcached);
    LoadComments();
    LoadChecked();
    if (access_ == Access::ReadWrite) files_.MarkRead();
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
    if (access_ == Access::ReadWrite) files_.RemoveDbFolderSetting();
}

NodeList::~NodeList() {
    SaveComments();
    if (imported_)
        files_.RemoveChecked();
    else
        SaveChecked();
}

bool NodeList::Exists(const std::string& ip, const std::string& name) const {
    for (const GroupParam& group : groups_) {
        for (const auto& [id, node] : group.nodes) {
            if (node.name == name || node.ip == ip) return true;
        }
    }
    return false;
}

std::optional<int> NodeList::FindUnitByAddress(const std::string& ip) const {
    for (const GroupParam& group : groups_) {
        for (const auto& [id, node] : group.nodes) {
            if (node.ip == ip) return id;
        }
    }
    return std::nullopt;
}

int NodeList::AddNode(const std::string& ip, const std::string& name) {
    auto user = std::find_if(groups_.begin(), groups_.end(),
                             [](const GroupParam& group) { return group.name == kUserGroupName; });
    if (user == groups_.end()) user = groups_.insert(groups_.end(), GroupParam{kUserGroupName, {}});
    const int id = NextId();
    NodeParam node{id, ip, name, kUserGroupName, {}};
    BoardList boards = units_->AddUnit(id, ip);
    node.comments.assign(boards.size(), std::string());
    user->nodes[id] = node;
    store_->AddUnit(boards, id, name);
    checkedBoards_[id] = AllPositions(id);
    SaveNodeList();
    SaveChecked();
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

void NodeList::RemoveNode(int id) {
    units_->RemoveUnit(id);
    store_->RemoveUnit(id);
    checkedBoards_.erase(id);
    if (communities_.erase(id) > 0) SaveCommunities();
    for (auto group = groups_.begin(); group != groups_.end(); ++group) {
        if (group->nodes.erase(id) == 0) continue;
        if (group->nodes.empty()) groups_.erase(group);
        break;
    }
    SaveNodeList();
    SaveChecked();
    SaveComments();
}

const NodeParam* NodeList::FindNode(int id) const {
    for (const GroupParam& group : groups_) {
        auto found = group.nodes.find(id);
        if (found != group.nodes.end()) return &found->second;
    }
    return nullptr;
}

NodeParam* NodeList::FindNodeToChange(int id) {
    for (GroupParam& group : groups_) {
        auto found = group.nodes.find(id);
        if (found != group.nodes.end()) return &found->second;
    }
    return nullptr;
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
    for (const auto& [id, poller] : units_->Pollers()) ids.push_back(id);
    return ids;
}

const BoardList& NodeList::Boards(int id) const {
    const UnitPoller* poller = units_->Find(id);
    return poller ? poller->Boards() : EmptyBoardList();
}

std::string NodeList::GetBoardName(int id, int position) const { return units_->BoardName(id, position); }

const board_type::BoardType& NodeList::GetBoardTypeBySlot(int id, int slot) const {
    if (slot == -1) return EmptyBoardType();
    for (const UnitBoard& board : Boards(id)) {
        if (board.slot == slot) return *board.type;
    }
    return EmptyBoardType();
}

const board_type::BoardType& NodeList::GetBoardTypeAt(int id, int position) const {
    const BoardList& boards = Boards(id);
    if (position < 0 || static_cast<size_t>(position) >= boards.size()) return EmptyBoardType();
    return *boards[static_cast<size_t>(position)].type;
}

BoardList NodeList::FormerBoards(int id) const {
    BoardList former;
    if (const UnitDb* record = store_->Find(id)) {
        for (const BoardDb& board : record->formerBoards) former.push_back(UnitBoard{board.slot, board.type});
    }
    return former;
}

std::map<int, int64_t> NodeList::StartTimes() {
    const std::vector<int> ids = UnitIds();
    const std::vector<int64_t> times = units_->StartTimes();
    std::map<int, int64_t> byId;
    for (size_t i = 0; i < ids.size() && i < times.size(); ++i) byId[ids[i]] = times[i];
    return byId;
}

BoardReadings NodeList::ReadBoard(int id, int position) { return units_->ReadBoard(id, position); }

bool NodeList::ModelUnknown(int id) const {
    const UnitPoller* poller = units_->Find(id);
    return poller && poller->ModelUnknown();
}

BoardReadings NodeList::LastReadings(int id, int position) const { return units_->LastReadings(id, position); }

std::string NodeList::Community(int id) const { return units_->Community(id); }

bool NodeList::SetCommunity(int id, const std::string& community) {
    if (!units_->Find(id) || !StorableCommunity(community)) return false;
    units_->SetCommunity(id, community);
    if (community == settings_.community)
        communities_.erase(id);
    else
        communities_[id] = community;
    return SaveCommunities();
}

std::optional<NodeList::StoredBoard> NodeList::FindStoredBoard(int id, int slot) const {
    const UnitDb* record = store_->Find(id);
    if (!record) return std::nullopt;
    for (size_t i = 0; i < record->boardDbs.size(); ++i) {
        if (record->boardDbs[i].slot == slot) return StoredBoard{static_cast<int>(i), record->boardDbs[i].type};
    }
    return std::nullopt;
}

GraphPicture NodeList::Graph(int id, int position, int param, int64_t start, int64_t end, const fs::path& picture) {
    if (UnitDb* record = store_->Find(id)) {
        FlushBoard(*record, position);
        return record->Graph(start, end, position, param, picture);
    }
    return GraphPicture{picture.empty() ? RrdFolder() / kGraphPictureName : picture, false};
}

ExportOutcome NodeList::Export(int id, int position, int64_t start, int64_t end, const fs::path& file) {
    if (UnitDb* record = store_->Find(id)) {
        FlushBoard(*record, position);
        return record->Export(start, end, position, file);
    }
    return {};
}

void NodeList::FlushBoard(const UnitDb& record, int position) {
    // A caching daemon may hold the latest readings: they must reach the file before it is read.
    if (position >= 0 && static_cast<size_t>(position) < record.boardDbs.size())
        store_->FlushForRead(record.boardDbs[static_cast<size_t>(position)].path);
}

int NodeList::SelectedBoard(int id) const { return units_->SelectedBoard(id); }

void NodeList::SetSelectedBoard(int id, int position) { units_->SetSelectedBoard(id, position); }

std::vector<int> NodeList::PolledPositions(int id) const {
    auto found = checkedBoards_.find(id);
    return found == checkedBoards_.end() ? std::vector<int>{} : found->second;
}

bool NodeList::IsChecked(int id, int position) const {
    auto found = checkedBoards_.find(id);
    if (found == checkedBoards_.end()) return false;
    return std::find(found->second.begin(), found->second.end(), position) != found->second.end();
}

void NodeList::SetChecked(int id, std::vector<int> positions) { checkedBoards_[id] = std::move(positions); }

std::string NodeList::GetComment(int id, int position) const {
    const NodeParam* node = FindNode(id);
    if (!node || position < 0 || static_cast<size_t>(position) >= node->comments.size()) return {};
    return node->comments[static_cast<size_t>(position)];
}

void NodeList::SetComment(int id, int position, const std::string& text) {
    NodeParam* node = FindNodeToChange(id);
    if (!node || position < 0 || static_cast<size_t>(position) >= node->comments.size()) return;
    node->comments[static_cast<size_t>(position)] = text;
}

std::optional<int> NodeList::FindUnitByName(const std::string& name) const {
    for (const GroupParam& group : groups_) {
        for (const auto& [id, node] : group.nodes) {
            if (node.name == name) return id;
        }
    }
    return std::nullopt;
}

WriteFailures NodeList::TakeWriteFailures() {
    WriteFailures failures = files_.TakeWriteFailures();
    failures.Add(store_->TakeWriteFailures());
    return failures;
}

Limits NodeList::GetBounds(int id, int position) const {
    const UnitDb* record = store_->Find(id);
    if (!record || position < 0 || static_cast<size_t>(position) >= record->limits.size()) return {};
    return record->limits[static_cast<size_t>(position)];
}

void NodeList::SetBound(int id, int position, int param, double lower, double upper) {
    if (UnitDb* record = store_->Find(id)) record->SetBound(position, param, lower, upper);
}

Limits NodeList::TypeLimitsOf(int32_t index) const { return store_->TypeLimitsOf(index); }

void NodeList::SetTypeLimit(int32_t index, int param, double lower, double upper) {
    store_->SetTypeLimit(index, param, lower, upper);
}

PollReport NodeList::Poll() {
    PollReport report;
    const std::vector<int> ids = UnitIds();
    report.readings = units_->Poll(checkedBoards_);
    report.silentUnits = units_->SilentIds();

    const std::vector<int> changed = units_->ChangedIds();
    if (!changed.empty()) report.treeChanged = true;
    for (int id : changed) {
        // A unit that came back: its boards are all new. An empty polled list held no choice of the
        // operator (no board was known), so the unit's boards are polled from the next round on.
        RegisterAgain(id);
        std::vector<int>& positions = checkedBoards_[id];
        if (positions.empty()) positions = AllPositions(id);
        const size_t boardCount = Boards(id).size();
        for (GroupParam& group : groups_) {
            auto node = group.nodes.find(id);
            if (node != group.nodes.end() && node->second.comments.size() < boardCount)
                node->second.comments.resize(boardCount);
        }
    }

    report.changedUnits = changed;
    if (SyncBoards(ids, &report.readings, &report.changedUnits)) report.treeChanged = true;
    std::sort(report.changedUnits.begin(), report.changedUnits.end());
    report.changedUnits.erase(std::unique(report.changedUnits.begin(), report.changedUnits.end()),
                              report.changedUnits.end());

    report.time = clock_();
    std::vector<DbStore::UnitUpdate> updates;
    for (size_t i = 0; i < report.readings.size() && i < ids.size(); ++i) {
        if (UnitDb* record = store_->Find(ids[i])) updates.push_back({record, &report.readings[i]});
    }
    store_->BeginUpdates();
    store_->UpdateAll(updates, report.time, kStoreThreads);
    report.cacheUnreachable = store_->EndUpdates();
    report.writeFailures = TakeWriteFailures();  // also the list's own files, written since the last poll
    report.outOfLimits = OutOfLimitRecords(*this, report.readings, FormatPollTime(report.time), report.silentUnits);
    return report;
}

bool NodeList::SyncBoards() {
    units_->BeginCycle();  // a search of its own: units silent in the last poll are asked again
    return SyncBoards(UnitIds(), nullptr);
}

bool NodeList::SyncBoards(const std::vector<int>& ids, PollResult* result, std::vector<int>* appeared) {
    const std::vector<BoardList> added = units_->FetchNewBoards();
    bool anyAppeared = false;
    for (size_t i = 0; i < added.size() && i < ids.size(); ++i) {
        if (added[i].empty()) continue;
        anyAppeared = true;
        if (appeared) appeared->push_back(ids[i]);
        if (UnitDb* record = store_->Find(ids[i])) record->CheckPlacement(added[i]);
        Realign(ids[i], added[i], result && i < result->size() ? &(*result)[i] : nullptr);
        RegisterAgain(ids[i]);
    }
    return anyAppeared;
}

void NodeList::RegisterAgain(int id) {
    const UnitPoller* poller = units_->Find(id);
    if (!poller) return;
    const NodeParam* node = FindNode(id);
    store_->AddUnit(poller->Boards(), id, node ? node->name : kUnknownUnitName);
}

void NodeList::Realign(int id, const BoardList& added, UnitReadings* entry) {
    if (!units_->Find(id)) return;
    const BoardRealignment realignment(Boards(id), added);
    std::vector<int>& positions = checkedBoards_[id];
    positions = realignment.Polled(positions);
    for (GroupParam& group : groups_) {
        auto node = group.nodes.find(id);
        if (node != group.nodes.end()) node->second.comments = realignment.Spread(std::move(node->second.comments));
    }
    if (entry && entry->size() == realignment.OldCount()) *entry = realignment.Spread(std::move(*entry));
}

std::vector<int32_t> NodeList::AllPositions(int id) const {
    std::vector<int32_t> positions;
    for (size_t i = 0; i < Boards(id).size(); ++i) positions.push_back(static_cast<int32_t>(i));
    return positions;
}

fs::path NodeList::RrdFolder() const { return store_->rrdFolder; }

bool NodeList::FlushForRead(const fs::path& file) { return store_->FlushForRead(file); }

void NodeList::LoadNodeList() {
    NodeListFile file = files_.ReadNodeList();
    for (GroupParam& group : file.groups) groups_.push_back(std::move(group));
    maxId_ = std::max(maxId_, file.maxId);
}

bool NodeList::SaveNodeList() { return files_.WriteNodeList(groups_); }

void NodeList::LoadComments() { files_.ReadComments(groups_); }

bool NodeList::SaveComments() { return files_.WriteComments(groups_); }

void NodeList::LoadChecked() {
    CheckedFile file = files_.ReadChecked();
    const std::vector<int> ids = GetIds();
    if (!file.present) {
        for (int id : ids) checkedBoards_[id] = AllPositions(id);
        return;
    }
    for (auto& [id, positions] : file.entries) checkedBoards_[id] = std::move(positions);
    if (!file.damage) return;
    // A damaged file may have lost the entry of any unit: those it names no entry for poll all their
    // boards rather than none.
    for (int id : ids) {
        if (!checkedBoards_.count(id)) checkedBoards_[id] = AllPositions(id);
    }
}

bool NodeList::SaveChecked() { return files_.WriteChecked(checkedBoards_); }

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
    if (store_->rrdFolder != fs::path(folder) / "rrd") return DbFolderMove::NotCreated;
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
    imported_ = true;
    files_.MarkRead();  // the imported list is now the one on file: its side files follow it
    return true;
}

void NodeList::DropEmptyGroups(std::vector<GroupParam>& collected) {
    if (RemoveEmptyGroups(collected)) prompter_.Show(kEmptyGroupsDroppedText, kCaptionMessage);
}

}  // namespace kestal
