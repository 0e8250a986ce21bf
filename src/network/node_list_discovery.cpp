// NodeList's discovery: units asked for their boards, and the boards found taken as the units' current
// ones, placed where the side files put them, and registered with the store.
#include "network/node_list.h"

#include "network/side_file_positions.h"
#include "snmp/unit_table.h"
#include "store/db_store.h"
#include "store/unit_db.h"

namespace kestal {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUnknownUnitName = "Unkn";

}  // namespace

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

}  // namespace kestal
