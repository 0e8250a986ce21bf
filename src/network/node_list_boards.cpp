// NodeList's boards: each unit's current and former boards, their last readings, which are polled, their
// comments, and their limits and those of the board types.
#include "network/node_list.h"

#include "snmp/unit_table.h"
#include "store/db_store.h"
#include "store/unit_db.h"

namespace kestal {

namespace fs = std::filesystem;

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

std::vector<fs::path> NodeList::ResetLimits() { return store_->ResetLimits(); }

}  // namespace kestal
