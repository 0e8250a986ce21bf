/*
 * Turns a tree row or a node into a modal dialog built on the stack, so a call that shows one
 * returns only after the dialog is closed.
 */
#include "ui/unit_dialog_opener.h"

#include <utility>

#include "ui/bound_dlg.h"
#include "ui/change_node_dlg.h"
#include "ui/tree_group_list.h"

namespace kestal {

void OpenUnitDialog(wxWindow* parent, const TreeGroupList& tree, StationCore& core, const wxDataViewItem& row,
                    const BeforeUnitDialog& beforeShow) {
    if (!row.IsOk()) return;
    // A board row gives its unit and slot by value; only a row that is no board is tried as a
    // unit.
    if (const std::optional<BoardRow> board = tree.BoardOf(row)) {
        OpenUnitDialogFor(parent, core, board->unit, board->slot, beforeShow);
    } else if (const NodeParam* unit = tree.UnitOf(row)) {
        OpenUnitDialogFor(parent, core, *unit, -1, beforeShow);
    }
}

void OpenUnitDialogFor(wxWindow* parent, StationCore& core, const NodeParam& node, int slot,
                       const BeforeUnitDialog& beforeShow) {
    ChangeNodeDlg dialog(parent, node.name, node, core, slot);
    if (beforeShow) beforeShow(dialog);
    dialog.ShowModal();
}

void OpenTypeLimits(wxWindow* parent, StationCore& core) {
    BoundDlg dialog(parent, core);
    dialog.ShowModal();
}

}  // namespace kestal
