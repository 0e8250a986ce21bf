#pragma once
// TreeGroupList: the tree in the middle of the main window. Three levels (groups, their units, the
// boards found in each unit) in three columns: "Название", "IP", "Время запуска блока". Every row
// carries a TreeNodeData copy of its group, unit, or unit and board slot.
//
// The tree owns the one NodeList of the program: every other part of the window reaches the node list
// through it. The tree starts empty and without a node list, so that the window can be shown at once.
// Load shows the groups and units of the node list file at once (names and addresses, in rows without
// data), then builds the list from the station's files and fills the rows with the known boards; then
// the units are discovered (their models, boards and start times asked) and the rows of the units whose
// boards changed are shown again. Until the list is built GetNodeList must not be called: HasNodeList
// tells. The rows are rebuilt from the node list (all collapsed, start times asked anew) when it is
// loaded, after a unit is added or deleted, and after a poll in which boards appeared; otherwise they
// stay as they are.
//
// The node list's work (building it, discovering, polling, the start times) runs through
// RunResponsively: the windows repaint meanwhile, and every top-level window is disabled until it is done.
#include <wx/treelist.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "network/node_list.h"
#include "ui/wx_prompter.h"

namespace kestal {

class TreeGroupList : public wxTreeListCtrl {
public:
    // An empty tree over the station folder's files; Load builds the node list.
    TreeGroupList(wxWindow* parent, const std::filesystem::path& stationFolder);
    ~TreeGroupList() override;

    // Builds the node list from the station folder's files and fills the tree. `shownMeanwhile`: a
    // progress dialog that stays enabled while the node list is built.
    void Load(wxWindow* shownMeanwhile = nullptr);
    // True once Load has built the node list (read on the GUI thread only).
    bool HasNodeList() const { return loaded_; }

    NodeList& GetNodeList() { return *nodeList_; }

    // Refills the whole tree from the node list and asks every unit for its start time. `shownMeanwhile`:
    // a progress dialog that stays enabled meanwhile.
    void Rebuild(wxWindow* shownMeanwhile = nullptr);

    // One poll of every unit (NodeList::Poll); rebuilds the tree when boards appeared.
    PollReport Poll(wxWindow* shownMeanwhile = nullptr);

    // A new node list from the files in place of the present one, which writes its files first; then
    // the tree is rebuilt.
    void ReloadNodeList(wxWindow* shownMeanwhile = nullptr);

private:
    // Start time per unit id (0 when not known).
    using StartTimes = std::map<int, int64_t>;
    // Discovers the units and asks their start times; shows what changed.
    void Discover(wxWindow* shownMeanwhile);
    // Shows what asking the units told: their start times and the names of their boards.
    void ShowAsked(const StartTimes& startTimes);
    void Fill(const StartTimes& startTimes);
    // The groups and units as the node list file has them, while the units are being asked.
    void ShowListed(const std::vector<GroupParam>& groups);
    // The board rows of a unit row (none before), and its start time.
    void AddBoardRows(const wxTreeListItem& unitRow, int id, const NodeParam& node, const StartTimes& startTimes);
    // Only the rows of these units shown again: their boards and start times. False, changing nothing,
    // when one of them has no row (the tree must then be filled whole).
    bool ShowUnitsAgain(const std::vector<int>& ids, const StartTimes& startTimes);
    // The rows of a group's units, in the group's order, each made by `addUnit` under `groupRow`.
    void AddUnitRows(const wxTreeListItem& groupRow, const GroupParam& group,
                     const std::function<wxTreeListItem(const wxTreeListItem&, int, const NodeParam&)>& addUnit);
    // Widens the names column to its longest group or unit name, never below its starting width.
    void FitNameColumn(const std::vector<GroupParam>& groups);

    std::filesystem::path stationFolder_;
    WxPrompter prompter_;
    std::unique_ptr<NodeList> nodeList_;
    bool loaded_ = false;  // set on the GUI thread: nodeList_ itself is assigned by the worker
    std::map<int, wxTreeListItem> unitRows_;  // the unit rows Fill made, by unit id
};

}  // namespace kestal
