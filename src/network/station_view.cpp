/*
 * Copies what the windows ask about out of the node list, then answers from those copies alone, so
 * the list is needed only while the constructor runs. Units and their extras are stored under the
 * same ids, and queries about one unit start from FindUnit or Extras. Both give null for an
 * unknown id, which the queries built on them turn into an empty value or a fallback, so callers
 * need not check the id first. Pointers handed out point into the view's own members and last no
 * longer than the view.
 */
#include "network/station_view.h"

#include "network/group_search.h"
#include "network/node_list.h"

namespace kestal {

// The list must not change while this runs: its parts are read by separate calls and have to
// belong to the same moment. The catalogue and the maintenance index are shared rather than
// copied; the copied boards refer to types inside the catalogue, so the view has to hold on to it.
StationView::StationView(const NodeList& list, const std::map<int, int64_t>& startTimes, AlarmStates alarms)
    : loaded_(true),
      catalogue_(list.SharedBoardTypes()),
      groups_(list.Groups()),
      rrdFolder_(list.RrdFolder()),
      stationHistory_(list.StationHistory()),
      recordedLastPoll_(list.RecordedLastPoll()),
      rrdCacheAddress_(list.RrdCacheAddress()),
      stationTiming_(list.StationTiming()),
      journalPath_(list.JournalPath()),
      alarmSettings_(list.Alarms()),
      alarms_(std::move(alarms)),
      upstreamSettings_(list.UpstreamsAsSet()),
      upstreams_(list.Upstreams()),
      maintenance_(list.Maintenance()),
      notifySettings_(list.NotifySettingsWithoutSecrets()) {
    // Relies on FindUnit knowing each id that UnitIds returns; the result is dereferenced
    // unchecked.
    for (int id : list.UnitIds()) {
        const Unit& unit = *list.FindUnit(id);
        units_.emplace(id, unit);
        // Creates the entry even when there is little to fill in, so a unit found in `units_` is
        // found in `extras_` too.
        UnitExtras& extras = extras_[id];
        for (const auto& [slot, board] : unit.boards) {
            extras.boardNames[slot] = list.BoardName(id, slot);
        }
        extras.formerBoards = list.FormerBoards(id);
        extras.history = list.HistoryBoards(id);
        extras.community = list.Community(id);
        extras.timing = list.Timing(id);
        extras.modelUnknown = list.ModelUnknown(id);
        // A unit missing from `startTimes` keeps the default 0, which StartTime also returns for
        // an unknown id.
        if (auto started = startTimes.find(id); started != startTimes.end()) extras.startTime = started->second;
    }
    for (const board_type::BoardType& type : list.BoardTypes()) typeLimits_[type.index] = list.TypeLimitsOf(type.index);
}

bool StationView::Exists(const std::string& ip, const std::string& name) const {
    return NameOrAddressTaken(groups_, ip, name);
}

std::optional<int> StationView::FindUnitByAddress(const std::string& ip) const { return FindUnitByAddressIn(groups_, ip); }

std::vector<int> StationView::FindUnitsByHost(const std::string& host) const { return FindUnitsByHostIn(groups_, host); }

const NodeParam* StationView::FindNode(int id) const { return FindNodeIn(groups_, id); }

const Unit* StationView::FindUnit(int id) const {
    auto found = units_.find(id);
    return found == units_.end() ? nullptr : &found->second;
}

const StationView::UnitExtras* StationView::Extras(int id) const {
    auto found = extras_.find(id);
    return found == extras_.end() ? nullptr : &found->second;
}

BoardList StationView::Boards(int id) const {
    const Unit* unit = FindUnit(id);
    return unit ? CurrentBoards(*unit) : BoardList{};
}

std::string StationView::BoardName(int id, int slot) const {
    const UnitExtras* extras = Extras(id);
    if (!extras) return {};
    auto found = extras->boardNames.find(slot);
    return found == extras->boardNames.end() ? std::string() : found->second;
}

// Falls back to the empty type in three cases: unknown unit, no board in the slot, or a board
// whose type is not set. The result is a reference, so callers can read it without a null check.
const board_type::BoardType& StationView::GetBoardTypeBySlot(int id, int slot) const {
    const Unit* unit = FindUnit(id);
    const BoardState* board = unit ? FindBoard(*unit, slot) : nullptr;
    return board && board->type ? *board->type : board_type::EmptyBoardType();
}

BoardList StationView::FormerBoards(int id) const {
    const UnitExtras* extras = Extras(id);
    return extras ? extras->formerBoards : BoardList{};
}

// An unknown id gives false here, although a unit's own `modelUnknown` starts as true: the answer
// is about units the view holds.
bool StationView::ModelUnknown(int id) const {
    const UnitExtras* extras = Extras(id);
    return extras && extras->modelUnknown;
}

BoardReadings StationView::LastReadings(int id, int slot) const {
    const Unit* unit = FindUnit(id);
    const BoardState* board = unit ? FindBoard(*unit, slot) : nullptr;
    return board ? board->lastReadings : BoardReadings{};
}

std::string StationView::Community(int id) const {
    const UnitExtras* extras = Extras(id);
    return extras ? extras->community : std::string();
}

SnmpTiming StationView::Timing(int id) const {
    const UnitExtras* extras = Extras(id);
    return extras ? extras->timing : stationTiming_;
}

int64_t StationView::StartTime(int id) const {
    const UnitExtras* extras = Extras(id);
    return extras ? extras->startTime : 0;
}

std::set<int> StationView::PolledSlots(int id) const {
    const Unit* unit = FindUnit(id);
    return unit ? PolledSlotsOf(*unit) : std::set<int>{};
}

// Builds the unit's whole slot set for one answer; to test many slots of a unit, take PolledSlots
// once and look in that.
bool StationView::IsPolled(int id, int slot) const { return PolledSlots(id).count(slot) > 0; }

std::string StationView::GetComment(int id, int slot) const {
    const Unit* unit = FindUnit(id);
    const BoardState* board = unit ? FindBoard(*unit, slot) : nullptr;
    return board ? board->comment : std::string();
}

Limits StationView::GetBounds(int id, int slot) const {
    // A current board's limits are those its stored history is drawn with.
    const HistoryBoard* stored = FindHistory(id, BoardKey{slot});
    // A board without stored history gets default limits, not those of its type; TypeLimitsOf has
    // to be asked for these.
    return stored ? stored->limits : Limits{};
}

// A linear search that returns the first match. The pointer leads into the view's own `history`,
// so it stays valid while the view is kept, even after a newer one is published.
const HistoryBoard* StationView::FindHistory(int id, const BoardKey& board) const {
    const UnitExtras* extras = Extras(id);
    if (!extras) return nullptr;
    for (const HistoryBoard& stored : extras->history)
        if (stored.key == board) return &stored;
    return nullptr;
}

Limits StationView::TypeLimitsOf(int32_t index) const {
    auto found = typeLimits_.find(index);
    return found == typeLimits_.end() ? Limits{} : found->second;
}

// A view made before any node list has a null `catalogue_`. The static empty catalogue gives the
// returned reference something that outlives the call.
const board_type::Catalogue& StationView::BoardTypes() const {
    static const board_type::Catalogue none;
    return catalogue_ ? *catalogue_ : none;
}

}  // namespace kestal
