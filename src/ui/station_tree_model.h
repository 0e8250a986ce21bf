#pragma once
// StationTreeModel: the rows of the main window's tree (TreeGroupList) as a data view model of our
// own. The control asks for the rows it shows when it shows them, so that ten thousand units fill the
// tree at once: a unit's boards are made known to it only when its group is opened.
//
// Three levels: groups, their units, the units' boards; four columns (Column). The model keeps what
// each row shows, taken from the station's view when it is told to (SetView, ShowUnitAgain,
// ShowAsked, ShowAlarms): a row changes only when it is told to, and only the rows whose texts
// changed are reported to the control. Before the node list is built it holds the groups and units of
// the node list file, names and addresses only (SetListed): such rows carry no unit.
//
// A filter (UnitFilter) hides the units that do not match and the groups left with none; sorting by a
// column orders each row's children among themselves. Both are done here, not by the control: the
// control's own sorting sorts a group again at every row it learns of. Changes of which rows are shown,
// or of their order, are not told row by row: the methods that make them say so (Outcome::reset) and
// the caller resets the control around them (BeforeReset, AfterReset).
//
// A row is known by a RowKey across rebuilds: a group by its name, a unit by its id, a board by its
// unit and slot.
#include <wx/dataview.h>

#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "network/station_view.h"
#include "network/unit_filter.h"

namespace kestal {

class StationTreeModel : public wxDataViewModel {
public:
    enum Column : unsigned { kName, kAddress, kStartTime, kState, kColumnCount };
    enum class Kind { kGroup, kUnit, kBoard };

    struct RowKey {
        Kind kind = Kind::kGroup;
        std::string group;  // a group's name
        int id = 0;         // a unit's, or a board's unit's
        int slot = 0;       // a board's
        bool operator==(const RowKey&) const = default;
    };

    // What an update asks of the control beyond the rows it was told of.
    struct Outcome {
        bool reset = false;   // which rows are shown, or their order, changed: reset the control
        bool redraw = false;  // many rows changed their texts: redraw the rows on the screen
    };

    StationTreeModel() = default;

    // Every row anew (the control is reset around these by the caller).
    void SetListed(const std::vector<GroupParam>& groups);
    void SetView(const StationView& view);

    // The rows of these units from the view: their texts and their boards (added and removed rows are
    // told to the control). False (nothing changed) when one has no row or the view has no such unit.
    bool ShowUnitsAgain(const StationView& view, const std::vector<int>& ids, Outcome& outcome);
    // Every unit's start time and its boards' names from the view.
    Outcome ShowAsked(const StationView& view);
    // The column "Состояние" from the journal's states.
    Outcome ShowAlarms(const AlarmStates& states);
    // The units under maintenance at `now` (StationView::UnitsUnderMaintenance) marked in the same
    // column, after the journal's state: "обслуживание до 23:00" (with the date when it ends another day).
    Outcome ShowMaintenance(const std::map<int, int64_t>& covered, std::time_t now);

    // Shows the units `filter` matches and the groups that have one of them (with an empty filter,
    // every group). The control must be reset afterwards.
    void SetFilter(UnitFilter filter);
    const UnitFilter& Filter() const { return filter_; }
    // Orders every row's children by the texts of `column`, numbers by their value (-1: the station's
    // order). The control must be reset afterwards.
    void SortBy(int column, bool ascending);
    int SortColumn() const { return sortColumn_; }
    bool SortAscending() const { return ascending_; }

    // The rows shown under `parent` (the top: an invalid item), in display order.
    std::vector<wxDataViewItem> Shown(const wxDataViewItem& parent) const;
    // How many units are shown.
    size_t ShownUnits() const;
    // The texts of a column that are not empty, in every row (shown or not), each once.
    std::vector<std::string> ColumnTexts(unsigned column) const;
    std::string Text(const wxDataViewItem& item, unsigned column) const;
    RowKey KeyOf(const wxDataViewItem& item) const;
    // The row of `key` when it is shown; an invalid item otherwise.
    wxDataViewItem Find(const RowKey& key) const;
    // What a row stands for; null (nothing) for rows of another kind and for listed rows.
    const GroupParam* GroupOf(const wxDataViewItem& item) const;
    const NodeParam* UnitOf(const wxDataViewItem& item) const;
    std::optional<int> SlotOf(const wxDataViewItem& item) const;

    // Open rows, as the control reports them (its events); the rows under a row that closes close too.
    void SetExpanded(const wxDataViewItem& item, bool expanded);
    bool Expanded(const wxDataViewItem& item) const;
    // The keys of the open rows, groups before their units.
    std::vector<RowKey> OpenRows() const;
    void CloseAll();

    // Forgets which rows the control knows: it is being reset (and lets go the rows it knew last).
    void ForgetAsked() {
        ++generation_;
        retired_.clear();
    }

    // wxDataViewModel
    void GetValue(wxVariant& variant, const wxDataViewItem& item, unsigned int column) const override;
    bool SetValue(const wxVariant& variant, const wxDataViewItem& item, unsigned int column) override;
    wxDataViewItem GetParent(const wxDataViewItem& item) const override;
    bool IsContainer(const wxDataViewItem& item) const override;
    bool HasContainerColumns(const wxDataViewItem& item) const override;
    unsigned int GetChildren(const wxDataViewItem& item, wxDataViewItemArray& children) const override;
    wxString GetColumnType(unsigned int column) const override;
    // A unit silent through its silent upstream is shown in grey.
    bool GetAttr(const wxDataViewItem& item, unsigned int column, wxDataViewItemAttr& attr) const override;

private:
    struct Row {
        Kind kind = Kind::kGroup;
        Row* parent = nullptr;
        std::string texts[kColumnCount];
        std::vector<std::unique_ptr<Row>> rows;  // the children, in the station's order
        std::vector<Row*> shown;                  // those shown, in display order
        bool inShown = false;                     // among its parent's shown rows
        mutable unsigned askedIn = 0;             // the control's generation that asked for `shown`
        bool expanded = false;
        bool matches = true;                      // a unit the filter lets through
        bool greyed = false;                      // a unit silent through its silent upstream
        const GroupParam* group = nullptr;        // a group's record (in groups_)
        NodeParam* node = nullptr;                // a unit's record (in groups_); null for listed rows
        int id = 0;                               // a unit's id, or a board's unit's
        int slot = 0;                             // a board's
        std::vector<std::string> comments;        // a unit's comments on its boards
        std::string alarm;                        // a unit's journal state and its maintenance mark,
        std::string maintenance;                  // together its column "Состояние"
        std::string folded;                       // a unit's texts as the filter matches them...
        bool foldedStale = true;                  // ...unless they changed since (folded when needed)
    };

    static Row* RowOf(const wxDataViewItem& item) { return static_cast<Row*>(item.GetID()); }
    static wxDataViewItem ItemOf(const Row* row) { return wxDataViewItem(const_cast<Row*>(row)); }
    const Row& ParentRow(const wxDataViewItem& item) const { return item.IsOk() ? *RowOf(item) : root_; }

    void Clear();
    // `covered`: the units under maintenance now, with a view.
    Row& AddUnitRow(Row& groupRow, NodeParam& node, const StationView* view,
                    const std::map<int, int64_t>* covered = nullptr);
    // The unit's start time, board rows and comments as the view has them: rows kept by slot, new ones
    // added (and listed in `added`), gone ones moved to `removed`.
    void SetUnitTexts(Row& unit, const StationView& view, std::vector<Row*>& changed, std::vector<Row*>* added,
                      std::vector<std::unique_ptr<Row>>* removed);
    // Whether the filter lets the unit through, its texts folded first when they changed.
    bool Matches(Row& unit);
    void SetAlarmTexts(Row& unit, const AlarmStates& states, std::vector<Row*>& changed);
    // `until`: the end of the unit's maintenance now; none when it is under none.
    void SetMaintenanceText(Row& unit, std::optional<int64_t> until, std::time_t now, std::vector<Row*>& changed);
    // One unit of ShowUnitsAgain; its rows whose texts changed are added to `changed`.
    void ShowUnitAgain(const StationView& view, Row& unit, std::vector<Row*>& changed, Outcome& outcome);
    // Sets one text, noting the row when the text changed.
    static void SetText(Row& row, unsigned column, std::string text, std::vector<Row*>& changed);
    // Which children of `row` are shown, and in which order; true when that changed.
    bool Arrange(Row& row);
    void ArrangeAll();
    // After texts changed: re-sorts their siblings (a reset when the order changed) or tells the
    // control of the changed rows it knows.
    void Finish(std::vector<Row*> changed, Outcome& outcome);
    bool Known(const Row& row) const { return row.inShown && row.parent->askedIn == generation_; }
    bool Visible(const Row& row) const;

    Row root_;
    std::vector<std::unique_ptr<Row>> retired_;  // rows gone that the control was not told of yet
    std::vector<GroupParam> groups_;  // the records the rows point into
    std::unordered_map<int, Row*> units_;
    bool listed_ = true;
    UnitFilter filter_;
    int sortColumn_ = -1;
    bool ascending_ = true;
    unsigned generation_ = 1;
};

}  // namespace kestal
