/*
 * Feeds a wxDataViewModel from a tree of rows: groups, their units, the units' boards. Each row
 * owns its children in `rows` and lists in `shown` those that pass the filter, in sorted order;
 * the control reads `shown`. SetListed and SetView build the tree anew, while the Show... methods
 * write into the existing rows and collect those that changed. Finish then tells the control row
 * by row, or asks through the Outcome for a redraw or a reset; on a reset ArrangeAll puts the
 * lists in order first.
 */
#include "ui/station_tree_model.h"

#include <wx/settings.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "network/out_of_limits.h"
#include "platform/local_time.h"
#include "ui/wx_text.h"

namespace kestal {

namespace {

// Up to this many rows whose texts changed are told to the control one by one (each costs it a walk
// over the row's siblings); more are redrawn as they are on the screen.
constexpr size_t kRowsToldOneByOne = 64;

// Empty without an alarm. Quiet leaves the switch and gets the last text, so an alarm that waits
// for no answer still shows.
std::string AlarmText(bool alarm, AlarmAnswer answer) {
    if (!alarm) return {};
    switch (answer) {
        case AlarmAnswer::Waiting: return "Тревога";
        case AlarmAnswer::Acknowledged: return "Тревога (квитирована)";
        case AlarmAnswer::Quiet: break;
    }
    return "Тревога (без квитирования)";
}

// The column "Состояние" of a unit and of its boards (by slot).
struct AlarmTexts {
    std::string unit;
    std::map<int, std::string> boards;
    bool greyed = false;  // silent through a silent upstream: its silence waits for nobody
};

// A unit absent from the states gets empty texts, which clears what its row showed before. Silence
// comes first and the alarm is joined to it: "Нет ответа с …; Тревога".
AlarmTexts AlarmTextsOf(const AlarmStates& states, int id) {
    AlarmTexts texts;
    const auto found = states.units.find(id);
    if (found == states.units.end()) return texts;
    const AlarmStates::Unit& unit = found->second;
    // A silentSince of 0 means the unit is not silent. The upstream case is tested first because
    // the plain one below would match it as well.
    if (unit.silentSince > 0 && !unit.silentThrough.empty()) {
        texts.unit = "Нет ответа через " + unit.silentThrough + " с " + FormatPollTime(unit.silentSince);
        texts.greyed = true;
    } else if (unit.silentSince > 0) {
        texts.unit = "Нет ответа с " + FormatPollTime(unit.silentSince);
    }
    const std::string alarm = AlarmText(unit.alarm, unit.answer);
    if (!alarm.empty()) texts.unit += (texts.unit.empty() ? "" : "; ") + alarm;
    // A board listed here is in alarm by being listed, hence the fixed `true`.
    for (const auto& [slot, answer] : unit.boards) texts.boards[slot] = AlarmText(true, answer);
    return texts;
}

// "обслуживание до 23:00", with the day when the period ends on another day than `now`'s.
std::string MaintenanceMark(int64_t until, std::time_t now) {
    // Whole dates are compared, not hours: at 22:30 on 5 March a period ending at 01:00 the next
    // morning reads "06.03 01:00", not a bare "01:00".
    const bool sameDay = LocalTimeText(until, "%Y-%m-%d") == LocalTimeText(now, "%Y-%m-%d");
    return "обслуживание до " + LocalTimeText(until, sameDay ? "%H:%M" : "%d.%m %H:%M");
}

// When one part is empty the plain sum is the other part, so the separator appears just between
// two real texts.
std::string StateText(const std::string& alarm, const std::string& maintenance) {
    if (alarm.empty() || maintenance.empty()) return alarm + maintenance;
    return alarm + "; " + maintenance;
}

// Used instead of std::isdigit, which is undefined for negative char values such as the bytes of
// Cyrillic letters in UTF-8 may be.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Texts in the order a person expects: numbers inside them by their value ("2" before "10"), the rest
// byte by byte (the texts are folded to lower case first).
bool NaturalLess(const std::string& a, const std::string& b) {
    // i and j move apart when equal numbers are written with different lengths: after "007" and
    // "7" they stand at 3 and 1, and the comparison goes on from there.
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            size_t endA = i, endB = j;
            while (endA < a.size() && IsDigit(a[endA])) ++endA;
            while (endB < b.size() && IsDigit(b[endB])) ++endB;
            // Leading zeros aside, the longer run is the larger number.
            size_t startA = i, startB = j;
            while (startA + 1 < endA && a[startA] == '0') ++startA;
            while (startB + 1 < endB && b[startB] == '0') ++startB;
            // At least one digit is left in each run, so "000" counts as "0". For "2" and "10" the
            // lengths are 1 and 2, which settles it.
            if (endA - startA != endB - startB) return endA - startA < endB - startB;
            // Runs of equal length compare as text just as they do by value. Nothing is converted
            // to an integer, so a long run of digits cannot overflow.
            const int order = a.compare(startA, endA - startA, b, startB, endB - startB);
            if (order != 0) return order < 0;
            i = endA;
            j = endB;
            continue;
        }
        // Compared as unsigned bytes, so that UTF-8 letters outside ASCII come after the ASCII
        // ones whether or not char is signed.
        if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    // At least one text is used up here. The one with less left comes first, so a prefix precedes
    // the longer text; with nothing left in either, neither is less and the stable sort keeps
    // their order.
    return a.size() - i < b.size() - j;
}

}  // namespace

// Building the rows ---------------------------------------------------------------------------------

void StationTreeModel::Clear() {
    // `shown` and units_ hold plain pointers into the rows, and the rows point into groups_, so
    // all four go together. The filter and the sorting stay: the next tree comes out arranged the
    // same way.
    root_.rows.clear();
    root_.shown.clear();
    units_.clear();
    groups_.clear();
}

void StationTreeModel::SetListed(const std::vector<GroupParam>& groups) {
    Clear();
    listed_ = true;
    // The copy is complete before any row is made, and AddUnitRow is given nodes of this copy
    // rather than of the argument.
    groups_ = groups;
    for (GroupParam& group : groups_) {
        auto groupRow = std::make_unique<Row>();
        groupRow->parent = &root_;
        groupRow->texts[kName] = group.name;
        // Without a view a unit gets its name and address but no boards, and its node pointer is
        // left unset, as is the group's above.
        for (auto& [id, node] : group.nodes) AddUnitRow(*groupRow, node, nullptr);
        root_.rows.push_back(std::move(groupRow));
    }
    ArrangeAll();
}

void StationTreeModel::SetView(const StationView& view) {
    Clear();
    listed_ = false;
    // The rows keep pointers to these groups and their nodes, so groups_ must not be replaced or
    // resized while the rows live; Clear has dropped the old rows already.
    groups_ = view.Groups();
    // Asked once for all the units instead of once in each AddUnitRow.
    const std::map<int, int64_t> covered = view.UnitsUnderMaintenance(std::time(nullptr));
    for (GroupParam& group : groups_) {
        auto groupRow = std::make_unique<Row>();
        groupRow->parent = &root_;
        groupRow->group = &group;
        groupRow->texts[kName] = group.name;
        for (auto& [id, node] : group.nodes) AddUnitRow(*groupRow, node, &view, &covered);
        root_.rows.push_back(std::move(groupRow));
    }
    ArrangeAll();
}

// Makes a unit's row and files it under its group and in units_. With a view it also fills in the
// boards, the start time and the state; `covered` is looked at only then.
StationTreeModel::Row& StationTreeModel::AddUnitRow(Row& groupRow, NodeParam& node, const StationView* view,
                                                    const std::map<int, int64_t>* covered) {
    auto owned = std::make_unique<Row>();
    // The reference and the pointer put in units_ stay good after `owned` is moved into the group:
    // the row itself does not move, just its ownership.
    Row& unit = *owned;
    unit.kind = Kind::kUnit;
    unit.parent = &groupRow;
    unit.id = node.id;
    unit.texts[kName] = node.name;
    unit.texts[kAddress] = node.ip;
    if (view) {
        unit.node = &node;
        // Collected because the setters ask for it, then dropped: the row is new, so there is no
        // earlier text the control could be showing.
        std::vector<Row*> changed;
        SetUnitTexts(unit, *view, changed, nullptr, nullptr);
        SetAlarmTexts(unit, view->AlarmState(), changed);
        if (covered) {
            const auto until = covered->find(unit.id);
            if (until != covered->end()) SetMaintenanceText(unit, until->second, std::time(nullptr), changed);
        }
    }
    // Comes after the texts, since the filter looks at the board names and comments too.
    unit.matches = Matches(unit);
    // A unit id is in one group only; should a file name it twice, the first row is the one found.
    units_.emplace(node.id, &unit);
    groupRow.rows.push_back(std::move(owned));
    return unit;
}

// Folding the texts is put off until a filter needs them and is then kept until foldedStale is set
// again. An empty filter returns first, so a stale unit stays stale and costs nothing. Code that
// changes a name, address, comment or board name must set the flag before calling this.
bool StationTreeModel::Matches(Row& unit) {
    if (filter_.Empty()) return true;
    if (unit.foldedStale) {
        UnitTexts texts{unit.texts[kName], unit.texts[kAddress], unit.comments, {}};
        for (const std::unique_ptr<Row>& board : unit.rows) texts.boardNames.push_back(board->texts[kAddress]);
        unit.folded = UnitFilter::Folded(texts);
        unit.foldedStale = false;
    }
    return filter_.Matches(unit.folded);
}

// Brings a unit's boards, comments and start time in line with the view. Boards are matched by
// slot and a kept board keeps its Row, so items the control holds stay good: with slots 1, 2, 3
// before and 1, 3, 4 now, 1 and 3 are reused, 4 goes to `added` and 2 to `removed`. With a null
// `removed` the rows left over are destroyed on return.
void StationTreeModel::SetUnitTexts(Row& unit, const StationView& view, std::vector<Row*>& changed,
                                    std::vector<Row*>* added, std::vector<std::unique_ptr<Row>>* removed) {
    std::map<int, std::unique_ptr<Row>> before;
    for (std::unique_ptr<Row>& board : unit.rows) before.emplace(board->slot, std::move(board));
    unit.rows.clear();
    // A look-up each for the unit's record and what is kept besides: ten thousand units at a time.
    // The comments are what the filter looks at besides what the rows show (UnitTextsOf).
    unit.comments.clear();
    // The boards and comments may differ now, so the next Matches under a filter must fold again.
    unit.foldedStale = true;
    if (const Unit* record = view.FindUnit(unit.id))
        for (const auto& [slot, board] : record->boards)
            if (!board.comment.empty()) unit.comments.push_back(board.comment);
    if (unit.node)
        for (const std::string& comment : unit.node->comments)
            if (!comment.empty()) unit.comments.push_back(comment);
    static const StationView::UnitExtras kNoExtras;
    // A unit without extras is treated as having no boards, so the rows it had end up as removed.
    const StationView::UnitExtras& extras = view.Extras(unit.id) ? *view.Extras(unit.id) : kNoExtras;
    SetText(unit, kStartTime, FormatStartTime(extras.startTime), changed);
    for (const auto& [slot, name] : extras.boardNames) {
        if (auto kept = before.find(slot); kept != before.end()) {
            SetText(*kept->second, kAddress, name, changed);
            unit.rows.push_back(std::move(kept->second));
            before.erase(kept);
            continue;
        }
        auto row = std::make_unique<Row>();
        row->kind = Kind::kBoard;
        row->parent = &unit;
        row->id = unit.id;
        row->slot = slot;
        row->texts[kName] = std::to_string(slot);
        // Written directly and not through SetText: a new row is reported as added, not as
        // changed.
        row->texts[kAddress] = name;
        if (added) added->push_back(row.get());
        unit.rows.push_back(std::move(row));
    }
    for (auto& [slot, gone] : before)
        if (removed) removed->push_back(std::move(gone));
}

// Needs the board rows in place, so it runs after SetUnitTexts. A board the states do not name has
// its text cleared.
void StationTreeModel::SetAlarmTexts(Row& unit, const AlarmStates& states, std::vector<Row*>& changed) {
    AlarmTexts texts = AlarmTextsOf(states, unit.id);
    // The grey colour is no text, so SetText would not notice it; the row is entered as changed
    // here to have it drawn again.
    if (unit.greyed != texts.greyed) {
        unit.greyed = texts.greyed;
        changed.push_back(&unit);
    }
    // The alarm part is kept apart from the maintenance part, so that either can be renewed alone
    // and the column joined from both.
    unit.alarm = std::move(texts.unit);
    SetText(unit, kState, StateText(unit.alarm, unit.maintenance), changed);
    for (std::unique_ptr<Row>& board : unit.rows) {
        const auto text = texts.boards.find(board->slot);
        SetText(*board, kState, text == texts.boards.end() ? std::string() : text->second, changed);
    }
}

// Records a row only when its text really differs, which keeps an update without news silent. A
// row changed in several columns is entered several times; Finish removes the repeats.
void StationTreeModel::SetText(Row& row, unsigned column, std::string text, std::vector<Row*>& changed) {
    if (row.texts[column] == text) return;
    row.texts[column] = std::move(text);
    changed.push_back(&row);
}

// Updates -----------------------------------------------------------------------------------------

bool StationTreeModel::ShowUnitsAgain(const StationView& view, const std::vector<int>& ids, Outcome& outcome) {
    // A listed tree has no node pointers for ShowUnitAgain to write through. Together with the
    // check of all ids below, this makes sure that a false answer leaves the tree untouched.
    if (listed_) return false;
    for (int id : ids)
        if (!units_.count(id) || !view.FindNode(id)) return false;
    std::vector<Row*> changed;
    for (int id : ids) ShowUnitAgain(view, *units_.at(id), changed, outcome);
    Finish(std::move(changed), outcome);
    // The rows in hand are up to date by now, but a unit may have started or ceased to match, so
    // the lists of groups and units are made again.
    if (outcome.reset) ArrangeAll();
    return true;
}

void StationTreeModel::ShowUnitAgain(const StationView& view, Row& unit, std::vector<Row*>& changed, Outcome& outcome) {
    const NodeParam* node = view.FindNode(unit.id);
    *unit.node = *node;  // its comments may have grown
    SetText(unit, kName, node->name, changed);
    SetText(unit, kAddress, node->ip, changed);
    // Copied now, because the removals and Arrange below alter unit.shown and the old order is
    // needed for the comparison.
    const std::vector<Row*> shownBefore = unit.shown;
    std::vector<Row*> added;
    std::vector<std::unique_ptr<Row>> removed;
    SetUnitTexts(unit, view, changed, &added, &removed);
    SetAlarmTexts(unit, view.AlarmState(), changed);
    const std::time_t now = std::time(nullptr);
    SetMaintenanceText(unit, view.MaintenanceUntil(unit.id, now), now, changed);
    // SetAlarmTexts may have entered new boards too. The control has not been told of them yet, so
    // they must not be reported as changed.
    std::erase_if(changed, [&added](Row* row) { return std::find(added.begin(), added.end(), row) != added.end(); });
    // A unit that enters or leaves the filter alters its group's list, and perhaps whether the
    // group shows at all.
    if (const bool matches = Matches(unit); matches != unit.matches) {
        unit.matches = matches;
        outcome.reset = true;
    }
    // The rows that go and those that come are told one by one, when the control knows the unit's
    // boards; it asks for them all the first time it shows them otherwise.
    const bool told = !outcome.reset && Visible(unit) && unit.askedIn == generation_;
    const wxDataViewItem unitItem = ItemOf(&unit);
    // Each board leaves `shown` before the notice, so a control that asks for the children
    // meanwhile no longer gets it. `removed` still owns the row, which keeps its item valid during
    // the call.
    for (const std::unique_ptr<Row>& gone : removed) {
        std::erase(unit.shown, gone.get());
        if (told) ItemDeleted(unitItem, ItemOf(gone.get()));
    }
    Arrange(unit);
    // Sorted by a column, the boards kept may have changed their order: that is no change told row
    // by row.
    std::vector<Row*> keptNow;
    for (Row* row : unit.shown)
        if (std::find(added.begin(), added.end(), row) == added.end()) keptNow.push_back(row);
    std::vector<Row*> keptBefore;
    for (Row* row : shownBefore)
        if (std::find_if(removed.begin(), removed.end(), [row](const auto& gone) { return gone.get() == row; }) ==
            removed.end())
            keptBefore.push_back(row);
    // Example: sorted by board name, slots 1 and 2 are "A" and "B". If slot 1 becomes "C" the
    // order turns to 2, 1, which added and deleted notices cannot express.
    if (keptNow != keptBefore) outcome.reset = true;
    if (told && !outcome.reset) {
        // Told after Arrange, when `shown` already holds the new boards at their places.
        for (Row* row : unit.shown)
            if (std::find(added.begin(), added.end(), row) != added.end()) ItemAdded(unitItem, ItemOf(row));
    } else {
        // Rows gone that the control was not told of: it knows them until it is reset.
        for (std::unique_ptr<Row>& gone : removed) retired_.push_back(std::move(gone));
    }
}

// Renews start times and board names of all units but neither adds nor removes boards: a slot
// without a name in the extras just gets an empty text.
StationTreeModel::Outcome StationTreeModel::ShowAsked(const StationView& view) {
    Outcome outcome;
    if (listed_) return outcome;
    std::vector<Row*> changed;
    for (auto& [id, unit] : units_) {
        static const StationView::UnitExtras kNoExtras;
        const StationView::UnitExtras& extras = view.Extras(id) ? *view.Extras(id) : kNoExtras;
        SetText(*unit, kStartTime, FormatStartTime(extras.startTime), changed);
        // The names the unit gave its boards, in place of those of their types.
        bool renamed = false;
        for (std::unique_ptr<Row>& board : unit->rows) {
            const size_t before = changed.size();
            const auto name = extras.boardNames.find(board->slot);
            SetText(*board, kAddress, name != extras.boardNames.end() ? name->second : std::string(), changed);
            // SetText grows `changed` when it alters something, so the size tells whether this
            // board was renamed.
            renamed = renamed || changed.size() != before;
        }
        // The start time is no part of what the filter looks at, so without a rename the match
        // cannot have changed and the folding is spared.
        if (renamed) {
            unit->foldedStale = true;
            if (const bool matches = Matches(*unit); matches != unit->matches) {
                unit->matches = matches;
                outcome.reset = true;
            }
        }
    }
    Finish(std::move(changed), outcome);
    if (outcome.reset) ArrangeAll();
    return outcome;
}

void StationTreeModel::SetMaintenanceText(Row& unit, std::optional<int64_t> until, std::time_t now,
                                          std::vector<Row*>& changed) {
    // No time given means the unit is not under maintenance, and its mark goes. The alarm part set
    // earlier is joined in again unchanged.
    unit.maintenance = until ? MaintenanceMark(*until, now) : std::string();
    SetText(unit, kState, StateText(unit.alarm, unit.maintenance), changed);
}

StationTreeModel::Outcome StationTreeModel::ShowMaintenance(const std::map<int, int64_t>& covered, std::time_t now) {
    Outcome outcome;
    if (listed_) return outcome;
    std::vector<Row*> changed;
    // Goes through all units and not just the covered ones, so that the mark of a period that has
    // ended is removed.
    for (auto& [id, unit] : units_) {
        const auto until = covered.find(id);
        SetMaintenanceText(*unit, until == covered.end() ? std::nullopt : std::optional(until->second), now, changed);
    }
    Finish(std::move(changed), outcome);
    if (outcome.reset) ArrangeAll();
    return outcome;
}

StationTreeModel::Outcome StationTreeModel::ShowAlarms(const AlarmStates& states) {
    Outcome outcome;
    if (listed_) return outcome;
    std::vector<Row*> changed;
    // All units are visited for the same reason: one no longer in the states must lose its old
    // text and grey colour.
    for (auto& [id, unit] : units_) SetAlarmTexts(*unit, states, changed);
    Finish(std::move(changed), outcome);
    if (outcome.reset) ArrangeAll();
    return outcome;
}

// Decides how the control learns of the changed rows: by one notice each, by outcome.redraw, or by
// outcome.reset when the order of rows moved. The caller runs ArrangeAll after a reset.
void StationTreeModel::Finish(std::vector<Row*> changed, Outcome& outcome) {
    // Sorted by address just to bring repeats together for std::unique; the order has no other
    // meaning.
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    if (outcome.reset || changed.empty()) return;
    // A changed text may move its row among its siblings. The parents are gathered in a set so
    // that each is arranged once, however many of its children changed.
    if (sortColumn_ >= 0) {
        std::set<Row*> parents;
        for (Row* row : changed) parents.insert(row->parent);
        for (Row* parent : parents)
            if (Arrange(*parent)) outcome.reset = true;
        if (outcome.reset) return;
    }
    // Dropped before the count, so rows the control is not to be told of do not push it over the
    // limit. With 64 rows left each is told; with 65 a redraw is asked for.
    std::erase_if(changed, [this](Row* row) { return !Known(*row); });
    if (changed.size() > kRowsToldOneByOne) {
        outcome.redraw = true;
        return;
    }
    for (Row* row : changed) ItemChanged(ItemOf(row));
}

// Filtering and sorting ---------------------------------------------------------------------------

void StationTreeModel::SetFilter(UnitFilter filter) {
    filter_ = std::move(filter);
    // Arrange reads the stored `matches`, so the flags are renewed first. As in SortBy, no notice
    // goes to the control from here.
    for (auto& [id, unit] : units_) unit->matches = Matches(*unit);
    ArrangeAll();
}

void StationTreeModel::SortBy(int column, bool ascending) {
    // A column out of range becomes -1, which means unsorted. Arrange starts from `rows` each
    // time, so the rows' own order comes back.
    sortColumn_ = column >= 0 && column < static_cast<int>(kColumnCount) ? column : -1;
    ascending_ = ascending;
    ArrangeAll();
}

// Makes `shown` anew from `rows` and says whether it differs. The children's inShown flags are set
// in either case. For a group to be judged under a filter, its own `shown` must be made before its
// parent is arranged.
bool StationTreeModel::Arrange(Row& row) {
    std::vector<Row*> shown;
    shown.reserve(row.rows.size());
    for (const std::unique_ptr<Row>& child : row.rows) {
        bool show = true;
        if (child->kind == Kind::kUnit) show = child->matches;
        // With a filter, a group shows when one of its units does.
        if (child->kind == Kind::kGroup && !filter_.Empty()) show = !child->shown.empty();
        child->inShown = show;
        if (show) shown.push_back(child.get());
    }
    if (sortColumn_ >= 0 && shown.size() > 1) {
        // Each text is folded once here rather than at every comparison of the sort.
        std::vector<std::pair<std::string, Row*>> keyed;
        keyed.reserve(shown.size());
        for (Row* child : shown) keyed.emplace_back(FoldCase(child->texts[sortColumn_]), child);
        const bool ascending = ascending_;
        // Descending order swaps the arguments instead of negating the result, which would make
        // equal texts each less than the other. Rows with equal texts, such as groups in a column
        // they leave empty, keep their own order in both directions.
        std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& a, const auto& b) {
            return ascending ? NaturalLess(a.first, b.first) : NaturalLess(b.first, a.first);
        });
        for (size_t i = 0; i < keyed.size(); ++i) shown[i] = keyed[i].second;
    }
    if (shown == row.shown) return false;
    row.shown = std::move(shown);
    return true;
}

// Works from the units up to the root, because whether a group shows depends on its list being
// ready.
void StationTreeModel::ArrangeAll() {
    for (const std::unique_ptr<Row>& group : root_.rows) {
        for (const std::unique_ptr<Row>& unit : group->rows) Arrange(*unit);
        Arrange(*group);
    }
    Arrange(root_);
}

// The row's own flag is not enough: a board of a filtered-out unit keeps inShown set, so every
// ancestor below the root is asked. The row must belong to the tree, or the walk would not end at
// root_.
bool StationTreeModel::Visible(const Row& row) const {
    for (const Row* at = &row; at != &root_; at = at->parent)
        if (!at->inShown) return false;
    return true;
}

// Reading the rows ------------------------------------------------------------------------------------

std::vector<wxDataViewItem> StationTreeModel::Shown(const wxDataViewItem& parent) const {
    std::vector<wxDataViewItem> items;
    for (const Row* row : ParentRow(parent).shown) items.push_back(ItemOf(row));
    return items;
}

size_t StationTreeModel::ShownUnits() const {
    // Counted through the shown lists, so filtered-out units are left out and a unit's boards do
    // not count.
    size_t count = 0;
    for (const Row* group : root_.shown) count += group->shown.size();
    return count;
}

std::vector<std::string> StationTreeModel::ColumnTexts(unsigned column) const {
    // Takes the texts of all rows, filtered out or not, each distinct text once and in byte order.
    std::set<std::string> texts;
    for (const std::unique_ptr<Row>& group : root_.rows) {
        if (!group->texts[column].empty()) texts.insert(group->texts[column]);
        for (const std::unique_ptr<Row>& unit : group->rows) {
            if (!unit->texts[column].empty()) texts.insert(unit->texts[column]);
            for (const std::unique_ptr<Row>& board : unit->rows)
                if (!board->texts[column].empty()) texts.insert(board->texts[column]);
        }
    }
    return {texts.begin(), texts.end()};
}

std::string StationTreeModel::Text(const wxDataViewItem& item, unsigned column) const {
    return item.IsOk() && column < kColumnCount ? RowOf(item)->texts[column] : std::string();
}

// Describes a row in terms that outlive a rebuild, unlike the item, which stands for the Row
// itself: a group by its name, a unit by its id, a board by unit id and slot. The item must be
// valid.
StationTreeModel::RowKey StationTreeModel::KeyOf(const wxDataViewItem& item) const {
    const Row& row = *RowOf(item);
    RowKey key{row.kind, {}, row.id, row.slot};
    if (row.kind == Kind::kGroup) key.group = row.texts[kName];
    return key;
}

// The counterpart of KeyOf. A row that no longer exists or is hidden by the filter gives an
// invalid item; of two groups with the same name the first is taken.
wxDataViewItem StationTreeModel::Find(const RowKey& key) const {
    const Row* row = nullptr;
    if (key.kind == Kind::kGroup) {
        for (const std::unique_ptr<Row>& group : root_.rows)
            if (group->texts[kName] == key.group) {
                row = group.get();
                break;
            }
    } else if (const auto unit = units_.find(key.id); unit != units_.end()) {
        row = unit->second;
        if (key.kind == Kind::kBoard) {
            const Row* board = nullptr;
            for (const std::unique_ptr<Row>& child : row->rows)
                if (child->slot == key.slot) board = child.get();
            // Null when the unit has lost that slot, so the key is not answered with the unit's
            // own row.
            row = board;
        }
    }
    return row && Visible(*row) ? ItemOf(row) : wxDataViewItem();
}

const GroupParam* StationTreeModel::GroupOf(const wxDataViewItem& item) const {
    return item.IsOk() ? RowOf(item)->group : nullptr;
}

// A board answers with the unit it sits in. In a listed tree the node pointers are not set by the
// building code.
const NodeParam* StationTreeModel::UnitOf(const wxDataViewItem& item) const {
    if (!item.IsOk()) return nullptr;
    const Row& row = *RowOf(item);
    if (row.kind == Kind::kUnit) return row.node;
    if (row.kind == Kind::kBoard) return row.parent->node;
    return nullptr;
}

std::optional<int> StationTreeModel::SlotOf(const wxDataViewItem& item) const {
    // The listed_ test keeps a tree built without a view from naming slots.
    if (!item.IsOk() || RowOf(item)->kind != Kind::kBoard || listed_) return std::nullopt;
    return RowOf(item)->slot;
}

// Open rows ---------------------------------------------------------------------------------------

void StationTreeModel::SetExpanded(const wxDataViewItem& item, bool expanded) {
    // Records what is open in the control; it does not open or close anything there.
    if (!item.IsOk()) return;
    Row& row = *RowOf(item);
    row.expanded = expanded;
    // The control forgets what was open under a row it closes.
    if (!expanded)
        for (const std::unique_ptr<Row>& child : row.rows) child->expanded = false;
}

bool StationTreeModel::Expanded(const wxDataViewItem& item) const { return item.IsOk() && RowOf(item)->expanded; }

// A group comes before its units, so opening the rows in this order opens each parent first. The
// keys can be looked up with Find after a rebuild.
std::vector<StationTreeModel::RowKey> StationTreeModel::OpenRows() const {
    std::vector<RowKey> open;
    for (const std::unique_ptr<Row>& group : root_.rows) {
        if (group->expanded) open.push_back(KeyOf(ItemOf(group.get())));
        for (const std::unique_ptr<Row>& unit : group->rows)
            if (unit->expanded) open.push_back(KeyOf(ItemOf(unit.get())));
    }
    return open;
}

void StationTreeModel::CloseAll() {
    // Clears the flags of groups and units, the two levels OpenRows reads.
    for (const std::unique_ptr<Row>& group : root_.rows) {
        group->expanded = false;
        for (const std::unique_ptr<Row>& unit : group->rows) unit->expanded = false;
    }
}

// wxDataViewModel ---------------------------------------------------------------------------------

void StationTreeModel::GetValue(wxVariant& variant, const wxDataViewItem& item, unsigned int column) const {
    variant = ToWx(Text(item, column));
}

// The tree is read-only: false tells the control that the edit was not taken.
bool StationTreeModel::SetValue(const wxVariant&, const wxDataViewItem&, unsigned int) { return false; }

wxDataViewItem StationTreeModel::GetParent(const wxDataViewItem& item) const {
    if (!item.IsOk()) return {};
    const Row* parent = RowOf(item)->parent;
    // The root is the model's own; to the control a top-level row has an invalid item as its
    // parent.
    return parent == &root_ ? wxDataViewItem() : ItemOf(parent);
}

bool StationTreeModel::IsContainer(const wxDataViewItem& item) const {
    // A unit stays a container without boards: the control could not give it boards later otherwise.
    return !item.IsOk() || RowOf(item)->kind != Kind::kBoard;
}

// Without this wxWidgets leaves the other columns of container rows blank, and units have an
// address, a start time and a state to show.
bool StationTreeModel::HasContainerColumns(const wxDataViewItem&) const { return true; }

unsigned int StationTreeModel::GetChildren(const wxDataViewItem& item, wxDataViewItemArray& children) const {
    const Row& row = ParentRow(item);
    // Notes that the control has asked for these children in the present generation. ShowUnitAgain
    // tells of single boards only when this mark is current.
    row.askedIn = generation_;
    children.reserve(children.size() + row.shown.size());
    for (const Row* child : row.shown) children.push_back(ItemOf(child));
    return static_cast<unsigned int>(row.shown.size());
}

wxString StationTreeModel::GetColumnType(unsigned int) const { return "string"; }

bool StationTreeModel::GetAttr(const wxDataViewItem& item, unsigned int, wxDataViewItemAttr& attr) const {
    // The column is not looked at, so a greyed unit is grey across its whole row; false leaves the
    // usual look.
    if (!item.IsOk() || !RowOf(item)->greyed) return false;
    attr.SetColour(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    return true;
}

}  // namespace kestal
