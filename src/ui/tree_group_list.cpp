#include "ui/tree_group_list.h"

#include <algorithm>
#include <map>
#include <string>

#include "network/node_list_file.h"
#include "network/out_of_limits.h"
#include "platform/station_folder.h"
#include "platform/prompter.h"
#include "ui/message_box.h"
#include "ui/responsive_run.h"
#include "ui/tree_node_data.h"
#include "ui/wx_text.h"

namespace kestal {

namespace {

constexpr int kAddressColumn = 1;
constexpr int kStartTimeColumn = 2;
constexpr int kNarrowColumnWidth = 150;
constexpr int kIndentPerLevel = 24;
constexpr int kColumnFlags = wxCOL_RESIZABLE | wxCOL_SORTABLE;

}  // namespace

TreeGroupList::TreeGroupList(wxWindow* parent, const std::filesystem::path& stationFolder)
    : wxTreeListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "wxTreeListCtrl"),
      stationFolder_(stationFolder),
      prompter_(parent) {
    AppendColumn(L"Название", kNarrowColumnWidth, wxALIGN_LEFT, kColumnFlags);
    AppendColumn(L"IP", kNarrowColumnWidth, wxALIGN_LEFT, kColumnFlags);
    AppendColumn(L"Время запуска блока", wxCOL_WIDTH_DEFAULT, wxALIGN_LEFT, kColumnFlags);
}

TreeGroupList::~TreeGroupList() = default;

void TreeGroupList::Load(wxWindow* shownMeanwhile) {
    // Read here without a word about damage: the node list reads the file again and reports it.
    ShowListed(ReadNodeListFile(DataFolder(stationFolder_) / kNodeListFileName).groups);
    RunResponsively([&] { nodeList_ = std::make_unique<NodeList>(stationFolder_, prompter_); }, shownMeanwhile);
    loaded_ = true;
    Fill({});
    Discover(shownMeanwhile);
}

void TreeGroupList::Discover(wxWindow* shownMeanwhile) {
    std::vector<int> changed;
    StartTimes startTimes;
    WriteFailures failures;
    RunResponsively(
        [&] {
            changed = nodeList_->Discover(&failures);
            startTimes = nodeList_->StartTimes();
        },
        shownMeanwhile);
    if (!ShowUnitsAgain(changed, startTimes)) Fill(startTimes);
    ShowAsked(startTimes);
    if (failures.count > 0) ShowNotice(FilesNotWrittenText(failures), kCaptionWarning);
}

void TreeGroupList::ShowAsked(const StartTimes& startTimes) {
    for (const auto& [id, row] : unitRows_) {
        const auto started = startTimes.find(id);
        SetItemText(row, kStartTimeColumn, ToWx(FormatStartTime(started == startTimes.end() ? 0 : started->second)));
        // The names the unit gave its boards, in place of those of their types.
        for (wxTreeListItem boardRow = GetFirstChild(row); boardRow.IsOk(); boardRow = GetNextSibling(boardRow)) {
            if (const auto* board = dynamic_cast<const TreeNodeData<BoardRow>*>(GetItemData(boardRow)))
                SetItemText(boardRow, kAddressColumn, ToWx(nodeList_->BoardName(id, board->Get().slot)));
        }
    }
}

void TreeGroupList::Rebuild(wxWindow* shownMeanwhile) {
    StartTimes startTimes;
    RunResponsively([&] { startTimes = nodeList_->StartTimes(); }, shownMeanwhile);
    Fill(startTimes);
}

PollReport TreeGroupList::Poll(wxWindow* shownMeanwhile) {
    PollReport report;
    StartTimes startTimes;
    RunResponsively(
        [&] {
            report = nodeList_->Poll();
            if (report.treeChanged) startTimes = nodeList_->StartTimes();
        },
        shownMeanwhile);
    // Only the units whose boards changed are shown again: a tree filled anew loses what the operator
    // had opened, and at ten thousand units takes seconds.
    if (report.treeChanged && !ShowUnitsAgain(report.changedUnits, startTimes)) Fill(startTimes);
    return report;
}

void TreeGroupList::ReloadNodeList(wxWindow* shownMeanwhile) {
    RunResponsively([&] {
        // The present list writes everything it holds (side files, limits, board records) as it goes,
        // before the new one reads the files, so that nothing changed since the last write is read stale.
        nodeList_.reset();
        nodeList_ = std::make_unique<NodeList>(stationFolder_, prompter_);
    }, shownMeanwhile);
    Fill({});
    Discover(shownMeanwhile);
}

void TreeGroupList::AddUnitRows(
    const wxTreeListItem& groupRow, const GroupParam& group,
    const std::function<wxTreeListItem(const wxTreeListItem&, int, const NodeParam&)>& addUnit) {
    // The control finds a row by walking its siblings from the first one, at every row added under it
    // and every text set on it. The units are therefore put first, last unit first: the row being
    // filled is always the first of its group, and a group of ten thousand units takes seconds
    // instead of minutes.
    for (auto unit = group.nodes.rbegin(); unit != group.nodes.rend(); ++unit) addUnit(groupRow, unit->first, unit->second);
}

void TreeGroupList::Fill(const StartTimes& startTimes) {
    DeleteAllItems();
    unitRows_.clear();
    for (const GroupParam& group : nodeList_->Groups()) {
        const wxTreeListItem groupRow = AppendItem(GetRootItem(), ToWx(group.name), -1, -1,
                                                   new TreeNodeData<GroupParam>(group));
        AddUnitRows(groupRow, group, [&](const wxTreeListItem& parent, int id, const NodeParam& node) {
            const wxTreeListItem unitRow =
                PrependItem(parent, ToWx(node.name), -1, -1, new TreeNodeData<NodeParam>(node));
            SetItemText(unitRow, kAddressColumn, ToWx(node.ip));
            AddBoardRows(unitRow, id, node, startTimes);
            unitRows_[id] = unitRow;
            return unitRow;
        });
    }
    FitNameColumn(nodeList_->Groups());
    Refresh();
    Update();
}

void TreeGroupList::AddBoardRows(const wxTreeListItem& unitRow, int id, const NodeParam& node,
                                 const StartTimes& startTimes) {
    const auto started = startTimes.find(id);
    SetItemText(unitRow, kStartTimeColumn, ToWx(FormatStartTime(started == startTimes.end() ? 0 : started->second)));
    for (const UnitBoard& board : nodeList_->Boards(id)) {
        const wxTreeListItem boardRow = AppendItem(unitRow, wxString::Format("%d", board.slot), -1, -1,
                                                   new TreeNodeData<BoardRow>(BoardRow{node, board.slot}));
        SetItemText(boardRow, kAddressColumn, ToWx(nodeList_->BoardName(id, board.slot)));
    }
}

bool TreeGroupList::ShowUnitsAgain(const std::vector<int>& ids, const StartTimes& startTimes) {
    for (int id : ids)
        if (!unitRows_.count(id) || !nodeList_->FindNode(id)) return false;
    for (int id : ids) {
        const wxTreeListItem unitRow = unitRows_.at(id);
        const NodeParam& node = *nodeList_->FindNode(id);
        for (wxTreeListItem boardRow = GetFirstChild(unitRow); boardRow.IsOk(); boardRow = GetFirstChild(unitRow))
            DeleteItem(boardRow);
        SetItemData(unitRow, new TreeNodeData<NodeParam>(node));  // its comments may have grown
        AddBoardRows(unitRow, id, node, startTimes);
    }
    Refresh();
    Update();
    return true;
}

void TreeGroupList::ShowListed(const std::vector<GroupParam>& groups) {
    DeleteAllItems();
    unitRows_.clear();
    for (const GroupParam& group : groups) {
        const wxTreeListItem groupRow = AppendItem(GetRootItem(), ToWx(group.name));
        AddUnitRows(groupRow, group, [&](const wxTreeListItem& parent, int, const NodeParam& node) {
            const wxTreeListItem unitRow = PrependItem(parent, ToWx(node.name));
            SetItemText(unitRow, kAddressColumn, ToWx(node.ip));
            return unitRow;
        });
    }
    FitNameColumn(groups);
    Refresh();
    Update();
}

void TreeGroupList::FitNameColumn(const std::vector<GroupParam>& groups) {
    // Each level is indented by about an expander's width more than the one above it; the first level
    // by one more, which also leaves a gap before the next column.
    const int indent = FromDIP(kIndentPerLevel);
    int width = kNarrowColumnWidth;
    for (const GroupParam& group : groups) {
        width = std::max(width, WidthFor(ToWx(group.name)) + 2 * indent);
        for (const auto& [id, node] : group.nodes) width = std::max(width, WidthFor(ToWx(node.name)) + 3 * indent);
    }
    SetColumnWidth(0, width);
}

}  // namespace kestal
