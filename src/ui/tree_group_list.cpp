#include "ui/tree_group_list.h"

#include <algorithm>
#include <string>

#include "network/out_of_limits.h"
#include "ui/tree_node_data.h"
#include "ui/wx_text.h"

namespace kestal {

namespace {

constexpr int kAddressColumn = 1;
constexpr int kStartTimeColumn = 2;
constexpr int kAlarmColumn = 3;
constexpr int kNarrowColumnWidth = 150;
constexpr int kStartTimeColumnWidth = 190;
constexpr int kIndentPerLevel = 24;
constexpr int kColumnFlags = wxCOL_RESIZABLE | wxCOL_SORTABLE;

}  // namespace

TreeGroupList::TreeGroupList(wxWindow* parent)
    : wxTreeListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "wxTreeListCtrl") {
    AppendColumn(L"Название", kNarrowColumnWidth, wxALIGN_LEFT, kColumnFlags);
    AppendColumn(L"IP", kNarrowColumnWidth, wxALIGN_LEFT, kColumnFlags);
    AppendColumn(L"Время запуска блока", kStartTimeColumnWidth, wxALIGN_LEFT, kColumnFlags);
    AppendColumn(L"Состояние", wxCOL_WIDTH_DEFAULT, wxALIGN_LEFT, kColumnFlags);
}

namespace {

std::string AlarmText(bool alarm, bool unacknowledged) {
    if (!alarm) return {};
    return unacknowledged ? "Тревога" : "Тревога (квитирована)";
}

}  // namespace

TreeGroupList::AlarmTexts TreeGroupList::TextsOf(const AlarmStates& states, int id) const {
    AlarmTexts texts;
    const auto found = states.units.find(id);
    if (found == states.units.end()) return texts;
    const AlarmStates::Unit& unit = found->second;
    if (unit.silentSince > 0) texts.unit = "Нет ответа с " + FormatPollTime(unit.silentSince);
    const std::string alarm = AlarmText(unit.alarm, unit.unacknowledged);
    if (!alarm.empty()) texts.unit += (texts.unit.empty() ? "" : "; ") + alarm;
    for (const auto& [slot, unacknowledged] : unit.boards) texts.boards[slot] = AlarmText(true, unacknowledged);
    return texts;
}

void TreeGroupList::ShowAlarmTexts(const wxTreeListItem& unitRow, int id, AlarmTexts texts) {
    SetItemText(unitRow, kAlarmColumn, ToWx(texts.unit));
    for (wxTreeListItem boardRow = GetFirstChild(unitRow); boardRow.IsOk(); boardRow = GetNextSibling(boardRow)) {
        if (const auto* board = dynamic_cast<const TreeNodeData<BoardRow>*>(GetItemData(boardRow))) {
            const auto text = texts.boards.find(board->Get().slot);
            SetItemText(boardRow, kAlarmColumn, text == texts.boards.end() ? wxString() : ToWx(text->second));
        }
    }
    shownAlarms_[id] = std::move(texts);
}

void TreeGroupList::ShowAlarms(const AlarmStates& states) {
    // Only the rows whose state changed: setting a text walks the row's siblings.
    for (const auto& [id, row] : unitRows_) {
        AlarmTexts texts = TextsOf(states, id);
        const auto shown = shownAlarms_.find(id);
        if (shown != shownAlarms_.end() ? shown->second == texts : texts.Empty()) continue;
        ShowAlarmTexts(row, id, std::move(texts));
    }
}

TreeGroupList::~TreeGroupList() = default;

void TreeGroupList::ShowAsked(const StationView& view) {
    for (const auto& [id, row] : unitRows_) {
        SetItemText(row, kStartTimeColumn, ToWx(FormatStartTime(view.StartTime(id))));
        // The names the unit gave its boards, in place of those of their types.
        for (wxTreeListItem boardRow = GetFirstChild(row); boardRow.IsOk(); boardRow = GetNextSibling(boardRow)) {
            if (const auto* board = dynamic_cast<const TreeNodeData<BoardRow>*>(GetItemData(boardRow)))
                SetItemText(boardRow, kAddressColumn, ToWx(view.BoardName(id, board->Get().slot)));
        }
    }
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

TreeGroupList::OpenRows TreeGroupList::CollectOpenRows() const {
    OpenRows open;
    for (wxTreeListItem groupRow = GetFirstChild(GetRootItem()); groupRow.IsOk(); groupRow = GetNextSibling(groupRow)) {
        if (IsExpanded(groupRow)) open.groups.insert(FromWx(GetItemText(groupRow)));
    }
    for (const auto& [id, row] : unitRows_)
        if (IsExpanded(row)) open.units.insert(id);
    return open;
}

void TreeGroupList::Fill(const StationView& view) {
    const OpenRows open = CollectOpenRows();
    DeleteAllItems();
    unitRows_.clear();
    shownAlarms_.clear();
    for (const GroupParam& group : view.Groups()) {
        const wxTreeListItem groupRow = AppendItem(GetRootItem(), ToWx(group.name), -1, -1,
                                                   new TreeNodeData<GroupParam>(group));
        AddUnitRows(groupRow, group, [&](const wxTreeListItem& parent, int id, const NodeParam& node) {
            const wxTreeListItem unitRow =
                PrependItem(parent, ToWx(node.name), -1, -1, new TreeNodeData<NodeParam>(node));
            SetItemText(unitRow, kAddressColumn, ToWx(node.ip));
            AddBoardRows(view, unitRow, id, node);
            unitRows_[id] = unitRow;
            return unitRow;
        });
        if (open.groups.count(group.name)) Expand(groupRow);
    }
    for (int id : open.units)
        if (auto row = unitRows_.find(id); row != unitRows_.end()) Expand(row->second);
    FitNameColumn(view.Groups());
    Refresh();
    Update();
}

void TreeGroupList::AddBoardRows(const StationView& view, const wxTreeListItem& unitRow, int id,
                                 const NodeParam& node) {
    SetItemText(unitRow, kStartTimeColumn, ToWx(FormatStartTime(view.StartTime(id))));
    for (const UnitBoard& board : view.Boards(id)) {
        const wxTreeListItem boardRow = AppendItem(unitRow, wxString::Format("%d", board.slot), -1, -1,
                                                   new TreeNodeData<BoardRow>(BoardRow{node, board.slot}));
        SetItemText(boardRow, kAddressColumn, ToWx(view.BoardName(id, board.slot)));
    }
    ShowAlarmTexts(unitRow, id, TextsOf(view.AlarmState(), id));
}

void TreeGroupList::ShowUnitsAgain(const StationView& view, const std::vector<int>& ids) {
    for (int id : ids) {
        if (!unitRows_.count(id) || !view.FindNode(id)) {
            Fill(view);
            return;
        }
    }
    for (int id : ids) {
        const wxTreeListItem unitRow = unitRows_.at(id);
        const NodeParam& node = *view.FindNode(id);
        const bool open = IsExpanded(unitRow);
        for (wxTreeListItem boardRow = GetFirstChild(unitRow); boardRow.IsOk(); boardRow = GetFirstChild(unitRow))
            DeleteItem(boardRow);
        SetItemData(unitRow, new TreeNodeData<NodeParam>(node));  // its comments may have grown
        AddBoardRows(view, unitRow, id, node);
        if (open) Expand(unitRow);
    }
    Refresh();
    Update();
}

void TreeGroupList::ShowListed(const std::vector<GroupParam>& groups) {
    DeleteAllItems();
    unitRows_.clear();
    shownAlarms_.clear();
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
