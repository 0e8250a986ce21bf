#pragma once
// TreeGroupList: the tree in the middle of the main window. Three levels (groups, their units, the
// boards found in each unit) in four columns: "Название", "IP", "Время запуска блока", "Состояние". Every row
// carries a TreeNodeData copy of its group, unit, or unit and board slot.
//
// The tree is a view of the station: it shows a StationView and owns nothing of the node list. Before
// the list is built it shows the groups and units of the node list file (names and addresses, in rows
// without data); then the window fills it from the view whole (after opening, adding, deleting or an
// import) or only the rows of the units whose boards changed (after discovery and polls). A tree
// filled whole keeps the groups and units the operator had opened.
#include <wx/treelist.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "network/station_view.h"

namespace kestal {

class TreeGroupList : public wxTreeListCtrl {
public:
    explicit TreeGroupList(wxWindow* parent);
    ~TreeGroupList() override;

    // The groups and units as the node list file has them, while the node list is being built.
    void ShowListed(const std::vector<GroupParam>& groups);
    // Every row anew from the view; the groups and units that were open stay open.
    void Fill(const StationView& view);
    // Only the rows of these units shown again from the view: their boards and start times. Fills the
    // tree whole when one of them has no row.
    void ShowUnitsAgain(const StationView& view, const std::vector<int>& ids);
    // What asking the units told, on every unit row: its start time and the names of its boards.
    void ShowAsked(const StationView& view);
    // The alarm journal's states in the column "Состояние": a unit silent since when, a unit or board
    // with an active alarm, acknowledged or not. Only the rows whose state changed are touched.
    void ShowAlarms(const AlarmStates& states);

private:
    // The board rows of a unit row (none before), and its start time.
    void AddBoardRows(const StationView& view, const wxTreeListItem& unitRow, int id, const NodeParam& node);
    // The rows of a group's units, in the group's order, each made by `addUnit` under `groupRow`.
    void AddUnitRows(const wxTreeListItem& groupRow, const GroupParam& group,
                     const std::function<wxTreeListItem(const wxTreeListItem&, int, const NodeParam&)>& addUnit);
    // Widens the names column to its longest group or unit name, never below its starting width.
    void FitNameColumn(const std::vector<GroupParam>& groups);
    // The groups (by name) and units (by id) whose rows are open.
    struct OpenRows {
        std::set<std::string> groups;
        std::set<int> units;
    };
    OpenRows CollectOpenRows() const;

    struct AlarmTexts {
        std::string unit;
        std::map<int, std::string> boards;  // by slot
        bool operator==(const AlarmTexts&) const = default;
        bool Empty() const { return unit.empty() && boards.empty(); }
    };
    AlarmTexts TextsOf(const AlarmStates& states, int id) const;
    void ShowAlarmTexts(const wxTreeListItem& unitRow, int id, AlarmTexts texts);

    std::map<int, wxTreeListItem> unitRows_;  // the unit rows Fill made, by unit id
    std::map<int, AlarmTexts> shownAlarms_;   // what the column shows, by unit id
};

}  // namespace kestal
