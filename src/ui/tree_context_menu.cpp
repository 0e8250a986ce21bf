/*
 * Turns a right click on the tree into a TreeClick, picks the registered items whose kinds include
 * the click's, and runs the chosen item's action with that click. Open does this through a popup
 * menu, while Labels and Choose reach the same selection without one.
 */
#include "ui/tree_context_menu.h"

#include <wx/menu.h>

#include <algorithm>

#include "ui/tree_group_list.h"
#include "ui/wx_text.h"

namespace kestal {

TreeContextMenu::TreeContextMenu(TreeGroupList& tree) : tree_(tree) {
    // The handler keeps `this`, so the object must stay at its address for as long as the tree can
    // send this event.
    tree_.Bind(wxEVT_DATAVIEW_ITEM_CONTEXT_MENU, [this](wxDataViewEvent& event) { Open(event.GetItem()); });
}

void TreeContextMenu::Add(std::string label, std::vector<TreeClick::Kind> kinds, Action action) {
    items_.push_back(Item{std::move(label), std::move(kinds), std::move(action)});
}

TreeClick TreeContextMenu::ClickOn(const wxDataViewItem& row) const {
    if (!row.IsOk()) return {};
    if (const NodeParam* unit = tree_.UnitOf(row)) return {TreeClick::Kind::Unit, unit->id, unit->name};
    if (const std::optional<BoardRow> board = tree_.BoardOf(row))
        return {TreeClick::Kind::Unit, board->unit.id, board->unit.name};
    if (const GroupParam* group = tree_.GroupOf(row)) return {TreeClick::Kind::Group, 0, group->name};
    return {};
}

// The pointers lead into items_ and hold only until the next Add, which may move the items.
std::vector<const TreeContextMenu::Item*> TreeContextMenu::Offered(const TreeClick& click) const {
    std::vector<const Item*> offered;
    for (const Item& item : items_) {
        if (std::find(item.kinds.begin(), item.kinds.end(), click.kind) != item.kinds.end()) offered.push_back(&item);
    }
    return offered;
}

std::vector<std::string> TreeContextMenu::Labels(const TreeClick& click) const {
    std::vector<std::string> labels;
    for (const Item* item : Offered(click)) labels.push_back(item->label);
    return labels;
}

// When two offered items share a label, the one added first runs.
bool TreeContextMenu::Choose(const TreeClick& click, const std::string& label) const {
    for (const Item* item : Offered(click)) {
        if (item->label != label) continue;
        item->action(click);
        return true;
    }
    return false;
}

void TreeContextMenu::Open(const wxDataViewItem& row) {
    // The click holds its own copy of the id and name, so it does not depend on the row while the
    // menu is open.
    const TreeClick click = ClickOn(row);
    const std::vector<const Item*> offered = Offered(click);
    if (offered.empty()) return;
    wxMenu menu;
    for (size_t i = 0; i < offered.size(); ++i) menu.Append(static_cast<int>(wxID_HIGHEST + 1 + i), ToWx(offered[i]->label));
    // The menu's choice is run once the menu is closed: an item may open a modal dialog.
    const int chosen = tree_.GetPopupMenuSelectionFromUser(menu);
    if (chosen == wxID_NONE) return;
    // Undoes the numbering above: the third item has id wxID_HIGHEST + 3, which gives index 2.
    const size_t index = static_cast<size_t>(chosen - wxID_HIGHEST - 1);
    if (index < offered.size()) offered[index]->action(click);
}

}  // namespace kestal
