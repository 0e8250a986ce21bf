#include "network/side_file_positions.h"

#include <algorithm>
#include <optional>

namespace kestal {

namespace {

// The positions of one unit's current boards: the one conversion between positions and slots.
class BoardPositions {
public:
    explicit BoardPositions(const Unit& unit);

    // The slot of the board at `position`; nullopt for a position that no board has.
    std::optional<int> SlotAt(int64_t position) const;
    // The position of the board in `slot`; nullopt when the unit has no current board there.
    std::optional<int32_t> PositionOf(int slot) const;
    size_t Count() const { return slots_.size(); }

private:
    std::vector<int> slots_;  // ascending: slots_[n] holds position n
};

BoardPositions::BoardPositions(const Unit& unit) {
    slots_.reserve(unit.boards.size());
    for (const auto& [slot, board] : unit.boards) slots_.push_back(slot);
}

std::optional<int> BoardPositions::SlotAt(int64_t position) const {
    if (position < 0 || static_cast<uint64_t>(position) >= slots_.size()) return std::nullopt;
    return slots_[static_cast<size_t>(position)];
}

std::optional<int32_t> BoardPositions::PositionOf(int slot) const {
    const auto found = std::lower_bound(slots_.begin(), slots_.end(), slot);
    if (found == slots_.end() || *found != slot) return std::nullopt;
    return static_cast<int32_t>(found - slots_.begin());
}

}  // namespace

std::vector<int32_t> PolledPositions(const Unit& unit) {
    const BoardPositions positions(unit);
    std::vector<int32_t> polled;
    for (const auto& [slot, board] : unit.boards) {
        if (board.polled) polled.push_back(*positions.PositionOf(slot));
    }
    return polled;
}

void SetPolledPositions(Unit& unit, const std::vector<int32_t>& positions) {
    const BoardPositions known(unit);
    for (auto& [slot, board] : unit.boards) board.polled = false;
    for (int32_t position : positions) {
        if (const std::optional<int> slot = known.SlotAt(position)) unit.boards.at(*slot).polled = true;
    }
}

std::vector<std::string> CommentsByPosition(const Unit& unit) {
    const BoardPositions positions(unit);
    std::vector<std::string> comments(positions.Count());
    for (const auto& [slot, board] : unit.boards) comments[static_cast<size_t>(*positions.PositionOf(slot))] = board.comment;
    return comments;
}

void SetCommentsByPosition(Unit& unit, const std::vector<std::string>& comments) {
    const BoardPositions known(unit);
    for (size_t position = 0; position < comments.size(); ++position) {
        if (const std::optional<int> slot = known.SlotAt(static_cast<int64_t>(position)))
            unit.boards.at(*slot).comment = comments[position];
    }
}

}  // namespace kestal
