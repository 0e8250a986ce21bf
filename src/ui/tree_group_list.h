#pragma once
// TreeGroupList: the tree in the middle of the main window. Three levels (groups, their units, the
// boards found in each unit) in four columns: "Название", "IP", "Время запуска блока", "Состояние".
// A data view over a model of its own (StationTreeModel), which makes the rows the control shows when it
// shows them: ten thousand units fill it at once.
//
// The tree is a view of the station: it shows a StationView and owns nothing of the node list. Before
// the list is built it shows the groups and units of the node list file (names and addresses, in rows
// that stand for no unit); then the window fills it from the view whole (after opening, adding,
// deleting or an import) or only the rows of the units whose boards changed (after discovery and
// polls). The rows the operator opened and the one selected stay so when the tree is filled whole,
// filtered or sorted, as long as they are shown.
//
// A click on a column's header sorts the rows by it (each row's children among themselves, numbers by
// their value), a second click the other way. The filter (SetFilter, the box above the tree) shows the
// units whose name, address, comments or board names hold the typed text, and the groups that have
// one; the groups with what it found are opened, unless it found more than a thousand units. An empty
// filter shows everything, opened as it was before the filter was typed.
#include <wx/dataview.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "network/station_view.h"
#include "ui/station_tree_model.h"
#include "ui/tree_node_data.h"

namespace kestal {

class TreeGroupList : public wxDataViewCtrl {
public:
    using Column = StationTreeModel::Column;

    explicit TreeGroupList(wxWindow* parent);
    ~TreeGroupList() override;

    // The groups and units as the node list file has them, while the node list is being built.
    void ShowListed(const std::vector<GroupParam>& groups);
    // Every row anew from the view.
    void Fill(const StationView& view);
    // Only the rows of these units shown again from the view: their boards and start times. Fills the
    // tree whole when one of them has no row.
    void ShowUnitsAgain(const StationView& view, const std::vector<int>& ids);
    // What asking the units told, on every unit row: its start time and the names of its boards.
    void ShowAsked(const StationView& view);
    // The alarm journal's states in the column "Состояние": a unit silent since when, a unit or board
    // with an active alarm, acknowledged or not. Only the rows whose state changed are touched.
    void ShowAlarms(const AlarmStates& states);
    // Marks the units under maintenance at `now` in that column ("обслуживание до 23:00").
    void ShowMaintenance(const StationView& view, std::time_t now);

    // Shows only the units that match the typed text (UnitFilter) and their groups.
    void SetFilter(const std::string& typed);
    const UnitFilter& Filter() const { return model_->Filter(); }
    // The first unit row shown, in the order shown; an invalid item when none is.
    wxDataViewItem FirstUnitRow() const;

    // Sorts by a column as a click on its header does (-1: the station's order).
    void SortBy(int column, bool ascending);

    // The rows as the control has them.
    const StationTreeModel& Model() const { return *model_; }
    // The rows shown under `parent` (the top: an invalid item), in display order.
    std::vector<wxDataViewItem> Children(const wxDataViewItem& parent = wxDataViewItem()) const {
        return model_->Shown(parent);
    }
    std::string Text(const wxDataViewItem& row, int column) const { return model_->Text(row, column); }
    // What a row stands for: a group, a unit, a board of a unit (null, nothing for other rows).
    const GroupParam* GroupOf(const wxDataViewItem& row) const { return model_->GroupOf(row); }
    const NodeParam* UnitOf(const wxDataViewItem& row) const { return model_->UnitOf(row); }
    std::optional<BoardRow> BoardOf(const wxDataViewItem& row) const;

    // The width of a text in the tree's font.
    int WidthFor(const wxString& text) const;
    int GetColumnWidth(unsigned column) const;

private:
    // Resets the control around `change` to the model, then opens again the rows in `open` and selects
    // `selected` (when its row is shown and its parents open).
    template <class Change>
    void Rebuild(Change change, const std::vector<StationTreeModel::RowKey>& open,
                 const std::optional<StationTreeModel::RowKey>& selected);
    std::optional<StationTreeModel::RowKey> SelectedKey() const;
    // What an update of the model asks of the control; `selected` as it was before the update.
    void Apply(const StationTreeModel::Outcome& outcome, const std::optional<StationTreeModel::RowKey>& selected);
    void OnHeaderClick(wxDataViewEvent& event);
    void ShowSortIndicator();
    // Widens the names column to its longest group or unit name, never below its starting width.
    void FitNameColumn(const std::vector<GroupParam>& groups);
    // Widens the column "Состояние" to its longest text (never narrows it: the operator may have
    // widened it).
    void FitStateColumn();
    // About the width of a text: the sum of its characters' widths, each measured once.
    int EstimatedWidth(const std::string& utf8);

    StationTreeModel* model_;  // owned by the control
    // What was open before the filter was typed; restored when it is emptied.
    std::optional<std::vector<StationTreeModel::RowKey>> openBeforeFilter_;
    std::unordered_map<wxChar, int> characterWidths_;
};

}  // namespace kestal
