#include "ui/tree_group_list.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <string>

#include "ui/wx_text.h"

namespace kestal {

namespace {

using RowKey = StationTreeModel::RowKey;
using Kind = StationTreeModel::Kind;

constexpr int kNarrowColumnWidth = 150;
constexpr int kStartTimeColumnWidth = 190;
constexpr int kStateColumnWidth = 150;
constexpr int kCellPadding = 16;
constexpr int kIndentPerLevel = 24;
constexpr int kHeaderPadding = 40;
// The filter opens the groups with what it found as long as they hold no more units than this: the
// operator reads a few, and types on when there are thousands.
constexpr size_t kUnitsOpenedByTheFilter = 1000;

GtkTreeViewColumn* GtkColumn(const wxDataViewColumn* column) {
    return GTK_TREE_VIEW_COLUMN(column->GetGtkHandle());
}

}  // namespace

TreeGroupList::TreeGroupList(wxWindow* parent)
    : wxDataViewCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxDV_SINGLE, wxDefaultValidator, "tree"),
      model_(new StationTreeModel) {
    AssociateModel(model_);
    model_->DecRef();  // the control keeps it
    const auto append = [this](const wchar_t* title, unsigned column, int width) {
        // Never narrower than its title with the room the header gives it (and a sort arrow).
        width = std::max(FromDIP(width), WidthFor(title) + FromDIP(kHeaderPadding));
        wxDataViewColumn* added =
            AppendTextColumn(title, column, wxDATAVIEW_CELL_INERT, width, wxALIGN_LEFT, wxDATAVIEW_COL_RESIZABLE);
        // The tree sorts itself (OnHeaderClick): the control's own sorting is left off, and its header
        // made to take clicks all the same.
        gtk_tree_view_column_set_clickable(GtkColumn(added), TRUE);
    };
    append(L"Название", StationTreeModel::kName, kNarrowColumnWidth);
    append(L"IP", StationTreeModel::kAddress, kNarrowColumnWidth);
    append(L"Время запуска блока", StationTreeModel::kStartTime, kStartTimeColumnWidth);
    append(L"Состояние", StationTreeModel::kState, kStateColumnWidth);
    // The control reports the rows the operator opens and closes (and those opened from here).
    Bind(wxEVT_DATAVIEW_ITEM_EXPANDED, [this](wxDataViewEvent& event) {
        model_->SetExpanded(event.GetItem(), true);
        event.Skip();
    });
    Bind(wxEVT_DATAVIEW_ITEM_COLLAPSED, [this](wxDataViewEvent& event) {
        model_->SetExpanded(event.GetItem(), false);
        event.Skip();
    });
    Bind(wxEVT_DATAVIEW_COLUMN_HEADER_CLICK, &TreeGroupList::OnHeaderClick, this);
}

TreeGroupList::~TreeGroupList() = default;

// Filling -------------------------------------------------------------------------------------------

template <class Change>
void TreeGroupList::Rebuild(Change change, const std::vector<RowKey>& open, const std::optional<RowKey>& selected) {
    model_->BeforeReset();
    model_->ForgetAsked();
    change();
    model_->AfterReset();
    model_->CloseAll();
    // Groups come before their units: a unit opens inside its open group only.
    for (const RowKey& key : open) {
        const wxDataViewItem row = model_->Find(key);
        if (!row.IsOk()) continue;
        if (key.kind == Kind::kUnit && !model_->Expanded(model_->GetParent(row))) continue;
        Expand(row);
    }
    if (selected) {
        const wxDataViewItem row = model_->Find(*selected);
        bool shown = row.IsOk();
        for (wxDataViewItem up = shown ? model_->GetParent(row) : wxDataViewItem(); up.IsOk(); up = model_->GetParent(up))
            shown = shown && model_->Expanded(up);
        if (shown) Select(row);
    }
    Refresh();
}

std::optional<RowKey> TreeGroupList::SelectedKey() const {
    const wxDataViewItem row = GetSelection();
    if (!row.IsOk()) return std::nullopt;
    return model_->KeyOf(row);
}

void TreeGroupList::ShowListed(const std::vector<GroupParam>& groups) {
    Rebuild([&] { model_->SetListed(groups); }, model_->OpenRows(), SelectedKey());
    FitNameColumn(groups);
}

void TreeGroupList::Fill(const StationView& view) {
    Rebuild([&] { model_->SetView(view); }, model_->OpenRows(), SelectedKey());
    FitNameColumn(view.Groups());
    FitStateColumn();
}

void TreeGroupList::Apply(const StationTreeModel::Outcome& outcome, const std::optional<RowKey>& selected) {
    if (outcome.reset)
        Rebuild([] {}, model_->OpenRows(), selected);
    else if (outcome.redraw)
        Refresh();
}

void TreeGroupList::ShowUnitsAgain(const StationView& view, const std::vector<int>& ids) {
    // Asked of the control before the rows change: it knows them as they were until it is told.
    const std::optional<RowKey> selected = SelectedKey();
    StationTreeModel::Outcome outcome;
    if (!model_->ShowUnitsAgain(view, ids, outcome)) {
        Fill(view);
        return;
    }
    Apply(outcome, selected);
    FitStateColumn();
    if (outcome.reset) return;
    // A unit whose boards all went and came back is closed by the control: open as it was.
    for (int id : ids) {
        const wxDataViewItem row = model_->Find(RowKey{Kind::kUnit, {}, id, 0});
        if (row.IsOk() && model_->Expanded(row) && !Children(row).empty() && !IsExpanded(row)) Expand(row);
    }
}

void TreeGroupList::ShowAsked(const StationView& view) {
    const std::optional<RowKey> selected = SelectedKey();
    Apply(model_->ShowAsked(view), selected);
}

void TreeGroupList::ShowMaintenance(const StationView& view, std::time_t now) {
    const std::optional<RowKey> selected = SelectedKey();
    Apply(model_->ShowMaintenance(view.UnitsUnderMaintenance(now), now), selected);
    FitStateColumn();
}

void TreeGroupList::ShowAlarms(const AlarmStates& states) {
    const std::optional<RowKey> selected = SelectedKey();
    Apply(model_->ShowAlarms(states), selected);
    FitStateColumn();
}

// Filtering and sorting -------------------------------------------------------------------------------

void TreeGroupList::SetFilter(const std::string& typed) {
    UnitFilter filter(typed);
    if (filter == model_->Filter()) return;
    std::vector<RowKey> open = model_->OpenRows();
    std::optional<RowKey> selected = SelectedKey();
    if (filter.Empty()) {
        // Back to what was open before; the row selected meanwhile stays in sight.
        if (openBeforeFilter_) open = std::move(*openBeforeFilter_);
        openBeforeFilter_.reset();
        if (selected && selected->kind != Kind::kGroup) {
            const wxDataViewItem row = model_->Find(*selected);
            std::vector<RowKey> above;
            for (wxDataViewItem up = row.IsOk() ? model_->GetParent(row) : wxDataViewItem(); up.IsOk();
                 up = model_->GetParent(up))
                above.insert(above.begin(), model_->KeyOf(up));
            for (const RowKey& key : above)
                if (std::find(open.begin(), open.end(), key) == open.end()) open.push_back(key);
            std::stable_partition(open.begin(), open.end(), [](const RowKey& key) { return key.kind == Kind::kGroup; });
        }
    } else if (!openBeforeFilter_) {
        openBeforeFilter_ = open;
    }
    Rebuild(
        [&] {
            model_->SetFilter(std::move(filter));
            if (model_->Filter().Empty() || model_->ShownUnits() > kUnitsOpenedByTheFilter) return;
            for (const wxDataViewItem& group : model_->Shown(wxDataViewItem())) {
                const RowKey key = model_->KeyOf(group);
                if (std::find(open.begin(), open.end(), key) == open.end()) open.insert(open.begin(), key);
            }
        },
        open, selected);
}

wxDataViewItem TreeGroupList::FirstUnitRow() const {
    for (const wxDataViewItem& group : Children())
        if (const std::vector<wxDataViewItem> units = Children(group); !units.empty()) return units.front();
    return {};
}

void TreeGroupList::SortBy(int column, bool ascending) {
    Rebuild([&] { model_->SortBy(column, ascending); }, model_->OpenRows(), SelectedKey());
    ShowSortIndicator();
}

void TreeGroupList::OnHeaderClick(wxDataViewEvent& event) {
    const wxDataViewColumn* column = event.GetDataViewColumn();
    if (!column) return;
    const int index = static_cast<int>(column->GetModelColumn());
    const bool ascending = model_->SortColumn() == index ? !model_->SortAscending() : true;
    SortBy(index, ascending);
}

void TreeGroupList::ShowSortIndicator() {
    for (unsigned i = 0; i < GetColumnCount(); ++i) {
        GtkTreeViewColumn* column = GtkColumn(GetColumn(i));
        const bool key = static_cast<int>(GetColumn(i)->GetModelColumn()) == model_->SortColumn();
        gtk_tree_view_column_set_sort_indicator(column, key);
        if (key)
            gtk_tree_view_column_set_sort_order(column, model_->SortAscending() ? GTK_SORT_ASCENDING : GTK_SORT_DESCENDING);
    }
}

// Rows and widths -------------------------------------------------------------------------------------

void TreeGroupList::FitStateColumn() {
    wxDataViewColumn* column = GetColumn(StationTreeModel::kState);
    int width = column->GetWidth();
    for (const std::string& text : model_->ColumnTexts(StationTreeModel::kState))
        width = std::max(width, EstimatedWidth(text) + FromDIP(kCellPadding));
    if (width != column->GetWidth()) column->SetWidth(width);
}

std::optional<BoardRow> TreeGroupList::BoardOf(const wxDataViewItem& row) const {
    const std::optional<int> slot = model_->SlotOf(row);
    const NodeParam* unit = model_->UnitOf(row);
    if (!slot || !unit) return std::nullopt;
    return BoardRow{*unit, *slot};
}

int TreeGroupList::WidthFor(const wxString& text) const { return GetTextExtent(text).x; }

int TreeGroupList::GetColumnWidth(unsigned column) const { return GetColumn(column)->GetWidth(); }

int TreeGroupList::EstimatedWidth(const std::string& utf8) {
    int width = 0;
    for (const wxUniChar character : ToWx(utf8)) {
        const wxChar c = character.GetValue();
        auto known = characterWidths_.find(c);
        if (known == characterWidths_.end()) known = characterWidths_.emplace(c, WidthFor(wxString(c))).first;
        width += known->second;
    }
    return width;
}

void TreeGroupList::FitNameColumn(const std::vector<GroupParam>& groups) {
    // Each level is indented by about an expander's width more than the one above it; the first level
    // by one more, which also leaves a gap before the next column. Ten thousand names are not laid out
    // one by one: their characters' widths are added up (kerning makes a text narrower, never wider),
    // and the widest are measured.
    const int indent = FromDIP(kIndentPerLevel);
    struct Candidate {
        int estimate;
        const std::string* text;
        int indent;
    };
    std::vector<Candidate> candidates;
    for (const GroupParam& group : groups) {
        candidates.push_back({EstimatedWidth(group.name) + 2 * indent, &group.name, 2 * indent});
        for (const auto& [id, node] : group.nodes)
            candidates.push_back({EstimatedWidth(node.name) + 3 * indent, &node.name, 3 * indent});
    }
    constexpr size_t kMeasured = 8;
    const size_t measured = std::min(kMeasured, candidates.size());
    std::partial_sort(candidates.begin(), candidates.begin() + measured, candidates.end(),
                      [](const Candidate& a, const Candidate& b) { return a.estimate > b.estimate; });
    int width = FromDIP(kNarrowColumnWidth);
    for (size_t i = 0; i < measured; ++i)
        width = std::max({width, candidates[i].estimate, WidthFor(ToWx(*candidates[i].text)) + candidates[i].indent});
    GetColumn(0)->SetWidth(width);
}

}  // namespace kestal
