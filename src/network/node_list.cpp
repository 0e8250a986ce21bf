#include "network/node_list.h"

#include <algorithm>
#include <system_error>

#include "network/map_import.h"
#include "network/node_list_file.h"
#include "platform/atomic_file.h"
#include "platform/station_folder.h"

namespace kestal {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUnknownUnitName = "Unkn";
constexpr const char* kDbFolderGoneText =
    "Папка по указанному пути больше не существует! Будет использоваться корневая папка программы.";
constexpr const char* kEmptyGroupsDroppedText =
    "Одна или несколько групп на карте сети не содержит блоков ТКЛ! Такие группы не были сохранены в "
    "программу.";

const board_type::BoardType& EmptyBoardType() {
    static const board_type::BoardType empty;
    return empty;
}

}  // namespace

NodeList::NodeList(const fs::path& stationFolder, Prompter& prompter)
    : NodeList(stationFolder, prompter, LoadSnmpSettings(DataFolder(stationFolder))) {}

NodeList::NodeList(const fs::path& stationFolder, Prompter& prompter, const SnmpSettings& settings)
    : rootPath(stationFolder),
      stationFolder_(stationFolder),
      prompter_(prompter),
      settings_(settings),
      nodeListFile_{DataFolder(stationFolder) / "data.ini"},
      commentsFile_{DataFolder(stationFolder) / "comments.ini"},
      checkedFile_{DataFolder(stationFolder) / "checked.ini"},
      dbFolderFile_(DataFolder(stationFolder) / "config.ini") {
    Build();
}

void NodeList::Build() {
    catalogueLoaded_ = LoadBoards();
    if (!catalogueLoaded_) {
        units = std::make_unique<UnitTable>(std::vector<UnitAddress>{}, boardTypes, settings_);
        store = std::make_unique<DbStore>(prompter_);
        return;
    }
    LoadNodeList();
    std::vector<UnitAddress> addresses;
    for (const GroupParam& group : groups) {
        for (const auto& [id, node] : group.nodes) addresses.push_back(UnitAddress{id, node.ip});
    }
    units = std::make_unique<UnitTable>(addresses, boardTypes, settings_);
    units->FetchNewBoards();
    for (GroupParam& group : groups) {
        for (auto& [id, node] : group.nodes) {
            const UnitPoller* poller = units->Find(id);
            node.comments.assign(poller ? poller->Boards().size() : 0, std::string());
        }
    }
    FixWorkingFolder();
    std::vector<BoardList> boardLists;
    std::vector<std::string> names;
    std::vector<int> ids = UnitIds();
    for (int id : ids) {
        boardLists.push_back(units->Find(id)->Boards());
        names.push_back(FindNode(id)->name);
    }
    store = std::make_unique<DbStore>(boardLists, rootPath, names, ids, prompter_);
    LoadComments();
    LoadChecked();
    filesRead_ = true;
}

void NodeList::FixWorkingFolder() {
    const std::string setting = ReadDbFolder();
    if (setting.empty()) return;
    std::error_code ec;
    if (fs::is_directory(setting, ec) && fs::is_directory(fs::path(setting) / "rrd", ec)) {
        rootPath = setting;
        return;
    }
    prompter_.Show(kDbFolderGoneText, kCaptionWarning);
    fs::remove(dbFolderFile_, ec);
}

NodeList::~NodeList() {
    SaveComments();
    SaveChecked();
    store.reset();
    units.reset();
    board_type::ForgetCatalogue(boardTypes);
}

bool NodeList::LoadBoards() { return board_type::LoadCatalogue(DataFolder(stationFolder_), prompter_, boardTypes); }

bool NodeList::Exists(const std::string& ip, const std::string& name) const {
    for (const GroupParam& group : groups) {
        for (const auto& [id, node] : group.nodes) {
            if (node.name == name || node.ip == ip) return true;
        }
    }
    return false;
}

int NodeList::AddNode(const std::string& ip, const std::string& name) {
    auto user = std::find_if(groups.begin(), groups.end(),
                             [](const GroupParam& group) { return group.name == kUserGroupName; });
    if (user == groups.end()) user = groups.insert(groups.end(), GroupParam{kUserGroupName, {}});
    const int id = ++maxId;
    NodeParam node{id, ip, name, kUserGroupName, {}};
    BoardList boards = units->AddUnit(id, ip);
    node.comments.assign(boards.size(), std::string());
    user->nodes[id] = node;
    store->AddUnit(boards, id, name);
    checkedBoards[id] = AllPositions(id);
    SaveNodeList();
    SaveChecked();
    return id;
}

void NodeList::RemoveNode(int id) {
    units->RemoveUnit(id);
    store->RemoveUnit(id);
    checkedBoards.erase(id);
    for (auto group = groups.begin(); group != groups.end(); ++group) {
        if (group->nodes.erase(id) == 0) continue;
        if (group->nodes.empty()) groups.erase(group);
        break;
    }
    SaveNodeList();
    SaveChecked();
    SaveComments();
}

NodeParam* NodeList::FindNode(int id) {
    return const_cast<NodeParam*>(static_cast<const NodeList*>(this)->FindNode(id));
}

const NodeParam* NodeList::FindNode(int id) const {
    for (const GroupParam& group : groups) {
        auto found = group.nodes.find(id);
        if (found != group.nodes.end()) return &found->second;
    }
    return nullptr;
}

std::vector<int> NodeList::GetIds() const {
    std::vector<int> ids;
    for (const GroupParam& group : groups) {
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
    for (const auto& [id, poller] : units->Pollers()) ids.push_back(id);
    return ids;
}

bool NodeList::IsChecked(int id, int position) {
    const std::vector<int>& positions = checkedBoards[id];
    return std::find(positions.begin(), positions.end(), position) != positions.end();
}

std::string NodeList::GetBoardName(int id, int position) const { return units->BoardName(id, position); }

const board_type::BoardType& NodeList::GetBoardTypeBySlot(int id, int slot) const {
    const UnitPoller* poller = units->Find(id);
    if (!poller || slot == -1) return EmptyBoardType();
    for (const UnitBoard& board : poller->Boards()) {
        if (board.slot == slot) return *board.type;
    }
    return EmptyBoardType();
}

const board_type::BoardType& NodeList::GetBoardTypeAt(int id, int position) const {
    const UnitPoller* poller = units->Find(id);
    if (!poller || position < 0 || static_cast<size_t>(position) >= poller->Boards().size()) return EmptyBoardType();
    return *poller->Boards()[static_cast<size_t>(position)].type;
}

Limits NodeList::GetBounds(int id, int position) const {
    const UnitDb* record = store->Find(id);
    if (!record || position < 0 || static_cast<size_t>(position) >= record->limits.size()) return {};
    return record->limits[static_cast<size_t>(position)];
}

void NodeList::SetBound(int id, int position, int param, double lower, double upper) {
    if (UnitDb* record = store->Find(id)) record->SetBound(position, param, lower, upper);
}

PollResult NodeList::Poll() {
    const std::vector<int> ids = UnitIds();
    PollResult result = units->Poll(checkedBoards);

    const std::vector<int> changed = units->ChangedIds();
    if (!changed.empty()) treeChanged = true;
    for (int id : changed) {
        // A unit that came back: its boards are all new. An empty polled list held no choice of the
        // operator (no board was known), so the unit's boards are polled from the next round on.
        RegisterAgain(id);
        std::vector<int>& positions = checkedBoards[id];
        if (positions.empty()) positions = AllPositions(id);
        const size_t boardCount = units->Find(id)->Boards().size();
        for (GroupParam& group : groups) {
            auto node = group.nodes.find(id);
            if (node != group.nodes.end() && node->second.comments.size() < boardCount)
                node->second.comments.resize(boardCount);
        }
    }

    SyncBoards(ids, &result);

    for (size_t i = 0; i < result.size() && i < ids.size(); ++i) {
        if (UnitDb* record = store->Find(ids[i])) store->Update(*record, result[i]);
    }
    return result;
}

void NodeList::SyncBoards() { SyncBoards(UnitIds(), nullptr); }

void NodeList::SyncBoards(const std::vector<int>& ids, PollResult* result) {
    const std::vector<BoardList> added = units->FetchNewBoards();
    for (size_t i = 0; i < added.size() && i < ids.size(); ++i) {
        if (added[i].empty()) continue;
        treeChanged = true;
        if (UnitDb* record = store->Find(ids[i])) record->CheckPlacement(added[i]);
        Realign(ids[i], added[i], result && i < result->size() ? &(*result)[i] : nullptr);
        RegisterAgain(ids[i]);
    }
}

void NodeList::RegisterAgain(int id) {
    const UnitPoller* poller = units->Find(id);
    if (!poller) return;
    const NodeParam* node = FindNode(id);
    store->AddUnit(poller->Boards(), id, node ? node->name : kUnknownUnitName);
}

void NodeList::Realign(int id, const BoardList& added, UnitReadings* entry) {
    const UnitPoller* poller = units->Find(id);
    if (!poller) return;
    const BoardList& now = poller->Boards();
    auto isAdded = [&added](const UnitBoard& board) {
        return std::any_of(added.begin(), added.end(), [&board](const UnitBoard& a) { return a.slot == board.slot; });
    };
    // The new position of every board that was known before, in the old order.
    std::vector<size_t> moved;
    for (size_t i = 0; i < now.size(); ++i) {
        if (!isAdded(now[i])) moved.push_back(i);
    }
    const size_t oldCount = moved.size();

    std::vector<int>& positions = checkedBoards[id];
    for (int& position : positions) {
        if (position < 0) continue;
        const size_t p = static_cast<size_t>(position);
        position = static_cast<int>(p < oldCount ? moved[p] : p + added.size());
    }
    for (size_t i = 0; i < now.size(); ++i) {
        if (isAdded(now[i])) positions.push_back(static_cast<int>(i));
    }
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());

    for (GroupParam& group : groups) {
        auto node = group.nodes.find(id);
        if (node == group.nodes.end()) continue;
        std::vector<std::string>& comments = node->second.comments;
        std::vector<std::string> realigned(now.size());
        for (size_t p = 0; p < oldCount && p < comments.size(); ++p) realigned[moved[p]] = std::move(comments[p]);
        for (size_t p = oldCount; p < comments.size(); ++p) realigned.push_back(std::move(comments[p]));
        comments = std::move(realigned);
    }

    if (entry && entry->size() == oldCount) {
        UnitReadings realigned(now.size());
        for (size_t p = 0; p < oldCount; ++p) realigned[moved[p]] = std::move((*entry)[p]);
        *entry = std::move(realigned);
    }
}

std::vector<int32_t> NodeList::AllPositions(int id) const {
    std::vector<int32_t> positions;
    if (const UnitPoller* poller = units->Find(id)) {
        for (size_t i = 0; i < poller->Boards().size(); ++i) positions.push_back(static_cast<int32_t>(i));
    }
    return positions;
}

void NodeList::ReportDamage(ListFile& file, const FileDamage& damage) {
    file.damaged = true;
    DIAG_LOG(log_, warning) << "Damaged file " << file.path.string() << ": line " << damage.line;
    prompter_.Show(DamagedFileMessage(file.path, damage), kCaptionWarning);
}

bool NodeList::WriteListFile(ListFile& file, const std::string& content) {
    if (!filesRead_) return false;
    if (file.damaged) {
        fs::path keptAs = SetAsideDamagedFile(file.path);
        if (!keptAs.empty()) DIAG_LOG(log_, warning) << "Damaged file " << file.path.string() << " kept as " << keptAs.string();
        file.damaged = false;
    }
    if (WriteFileAtomically(file.path, content)) return true;
    DIAG_LOG(log_, warning) << "Cannot write " << file.path.string();
    return false;
}

void NodeList::LoadNodeList() {
    NodeListFile file = ReadNodeListFile(nodeListFile_.path);
    for (GroupParam& group : file.groups) groups.push_back(std::move(group));
    maxId = std::max(maxId, file.maxId);
    if (file.damage) ReportDamage(nodeListFile_, *file.damage);
}

bool NodeList::SaveNodeList() { return WriteListFile(nodeListFile_, FormatNodeListFile(groups)); }

void NodeList::LoadComments() {
    if (std::optional<FileDamage> damage = ReadCommentsFile(commentsFile_.path, groups)) ReportDamage(commentsFile_, *damage);
}

bool NodeList::SaveComments() { return WriteListFile(commentsFile_, FormatCommentsFile(groups)); }

void NodeList::LoadChecked() {
    CheckedFile file = ReadCheckedFile(checkedFile_.path);
    const std::vector<int> ids = GetIds();
    if (!file.present) {
        for (int id : ids) checkedBoards[id] = AllPositions(id);
        return;
    }
    for (auto& [id, positions] : file.entries) checkedBoards[id] = std::move(positions);
    if (!file.damage) return;
    // A damaged file may have lost the entry of any unit: those it names no entry for poll all their
    // boards rather than none.
    ReportDamage(checkedFile_, *file.damage);
    for (int id : ids) {
        if (!checkedBoards.count(id)) checkedBoards[id] = AllPositions(id);
    }
}

bool NodeList::SaveChecked() { return WriteListFile(checkedFile_, FormatCheckedFile(checkedBoards)); }

std::string NodeList::ReadDbFolder() const { return ReadDbFolderFile(dbFolderFile_); }

bool NodeList::WriteDbFolder(const std::string& folder) {
    std::optional<std::string> content = FormatDbFolderFile(folder);
    return content && WriteFileAtomically(dbFolderFile_, *content);
}

bool NodeList::ImportMap(const fs::path& mapFile) {
    MapImportResult imported = ReadNetworkMap(mapFile);
    if (!imported.map) {
        prompter_.Show(imported.error, kCaptionMessage);
        return false;
    }
    DropEmptyGroups(imported.map->groups);
    groups = std::move(imported.map->groups);
    maxId = imported.map->maxId;
    filesRead_ = true;
    return true;
}

void NodeList::DropEmptyGroups(std::vector<GroupParam>& collected) {
    if (RemoveEmptyGroups(collected)) prompter_.Show(kEmptyGroupsDroppedText, kCaptionMessage);
}

}  // namespace kestal
