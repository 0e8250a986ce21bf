// NodeList's history: graphs, values and exports of the boards' databases, current or former, and the
// station's own database of poll figures.
#include "network/node_list.h"

#include "store/db_store.h"
#include "store/station_db.h"
#include "store/unit_db.h"

namespace kestal {

namespace fs = std::filesystem;

// Serves stored history by looking up a unit's record in the store by id and passing the request
// on; an id without a record gives an empty result. Pictures, values and exports go through
// FlushBoard first, so that the database file holds the latest readings before it is read. Boards
// are addressed by key, and FindStoredBoard makes that key from a slot, for current and former
// boards alike. The station's own figures come from a separate database that may be absent.
std::optional<NodeList::StoredBoard> NodeList::FindStoredBoard(int id, int slot) const {
    const Unit* unit = FindUnit(id);
    if (!unit) return std::nullopt;
    // The board now in the slot wins over former ones that stood there. Its key is the slot alone.
    if (auto current = unit->boards.find(slot); current != unit->boards.end())
        return StoredBoard{BoardKey{slot}, current->second.type};
    for (const UnitBoard& former : FormerBoards(id)) {
        // A former board's key also carries its type index; of several former boards in one slot
        // the first listed is taken.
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
    // Without a record nothing is drawn, but the result still names a path: the caller's, or the
    // default picture name in the database folder if the caller gave none.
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

// Lists boards without reading their values, so no flush is made.
std::vector<HistoryBoard> NodeList::HistoryBoards(int id) const {
    const UnitDb* record = store_->Find(id);
    return record ? record->HistoryBoards() : std::vector<HistoryBoard>{};
}

std::string NodeList::RrdCacheAddress() const { return store_->CacheAddress(); }

void NodeList::FlushBoard(int id, const BoardKey& board) {
    // A caching daemon may hold the latest readings: they must reach the file before it is read.
    const UnitDb* record = store_->Find(id);
    // Does nothing when the unit has no record or the record has no such board. The flush result
    // is not passed on: callers go on to read the file either way.
    if (const BoardDb* db = record ? record->FindBoard(board) : nullptr) store_->FlushForRead(db->path);
}

fs::path NodeList::RrdFolder() const { return store_->RrdFolder(); }

HistoryBoard NodeList::StationHistory() const {
    const StationDb* station = store_->Station();
    return station ? station->History() : HistoryBoard{};
}

// Without a station database this is the path of a default-built HistoryBoard.
fs::path NodeList::StationDbPath() const { return StationHistory().database; }

bool NodeList::FlushForRead(const fs::path& file) { return store_->FlushForRead(file); }

}  // namespace kestal
