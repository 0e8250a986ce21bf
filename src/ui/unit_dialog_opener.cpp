#include "ui/unit_dialog_opener.h"

#include <utility>

#include "ui/bound_dlg.h"
#include "ui/change_node_dlg.h"
#include "ui/tree_group_list.h"
#include "ui/tree_node_data.h"

namespace kestal {

void OpenUnitDialog(wxWindow* parent, TreeGroupList& tree, const wxTreeListItem& row,
                    const BeforeUnitDialog& beforeShow) {
    if (!row.IsOk()) return;
    wxClientData* data = tree.GetItemData(row);
    const NodeParam* node = nullptr;
    int position = 0;
    if (auto* unit = dynamic_cast<TreeNodeData<NodeParam>*>(data)) {
        node = &unit->Get();
    } else if (auto* board = dynamic_cast<TreeNodeData<std::pair<NodeParam, unsigned>>*>(data)) {
        node = &board->Get().first;
        position = static_cast<int>(board->Get().second);
    }
    if (!node) return;
    NodeList& list = tree.GetNodeList();
    ChangeNodeDlg dialog(parent, list.Boards(node->id), node->name, *node, &list, position);
    if (beforeShow) beforeShow(dialog);
    dialog.ShowModal();
}

void OpenTypeLimits(wxWindow* parent, NodeList& list) {
    BoundDlg dialog(parent, &list);
    dialog.ShowModal();
}

}  // namespace kestal
