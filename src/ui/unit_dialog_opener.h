#pragma once
// The main window's openers of the limit and unit dialogs: activating a unit or board row of the tree
// (double click, Enter) opens the unit dialog on that board (a unit row: its first board), the menu
// item "&Задать общее пороговое значение" the threshold dialog for board types. Each dialog is shown
// modally and destroyed once closed.
#include <functional>

class wxDataViewItem;
class wxWindow;

namespace kestal {

class ChangeNodeDlg;
class StationCore;
class TreeGroupList;
struct NodeParam;

// Called with the unit dialog before it is shown: the place to bind its graph and export requests.
using BeforeUnitDialog = std::function<void(ChangeNodeDlg&)>;

// Opens the unit dialog for a unit or board row of `tree`; a group row opens nothing.
void OpenUnitDialog(wxWindow* parent, const TreeGroupList& tree, StationCore& core, const wxDataViewItem& row,
                    const BeforeUnitDialog& beforeShow = {});

// Opens the unit dialog of `node` on the board in `slot` (-1: its first board).
void OpenUnitDialogFor(wxWindow* parent, StationCore& core, const NodeParam& node, int slot,
                       const BeforeUnitDialog& beforeShow = {});

// Opens the threshold dialog in type mode.
void OpenTypeLimits(wxWindow* parent, StationCore& core);

}  // namespace kestal
