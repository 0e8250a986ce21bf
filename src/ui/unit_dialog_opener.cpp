#include "ui/unit_dialog_opener.h"

#include <utility>

#include "ui/bound_dlg.h"
#include "ui/change_node_dlg.h"
#include "ui/tree_group_list.h"
#include "ui/tree_node_data.h"

namespace kestal {

void OpenUnitDialog(wxWindow* parent, TreeGroupList& tree, StationCore& core, const wxTreeListItem& row,
                    const BeforeUnitDialog& beforeShow) {
    if (!row.IsOk()) return;
    wxClientData* data = tree.GetItemData(row);
    const NodeParam* node = nullptr;
    int slot = -1;
    if (auto* unit = dynamic_cast<TreeNodeData<NodeParam>*>(data)) {
        node = &unit->Get();
    } else if (auto* board = dynamic_cast<TreeNodeData<BoardRow>*>(data)) {
        node = &board->Get().unit;
        slot = board->Get().slot;
    }
    if (!node) return;
    OpenUnitDialogFor(parent, core, *node, slot, beforeShow);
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
