#pragma once
// BoundDlg: "Пороговые значения", the lower and upper limits of the parameters of one board type
// (type mode: the type's limits, which a save copies into every board of that type in every unit) or
// of one board of one unit (unit mode). A choice at the top picks the type or the board; one row per
// parameter shows "lower <= label <= upper"; "Сохранить" stores every row after a question.
//
// A field that holds no number (nothing, a lone minus) or one too large for a double stores nothing
// at all: a "Внимание" box names the row and the field, and the dialog stays open. The dialog writes
// no file itself: the node list keeps the limits and writes their files; a file it could not write is
// reported after the save. Without anything to choose (a catalogue without types, a unit without
// current boards) the dialog shows a line saying so and no rows.
//
// Openers show it modally and destroy it; it has no OK or Cancel button, only the close box.
#include <wx/dialog.h>

#include <string>
#include <vector>

class wxChoice;
class wxFlexGridSizer;
class wxStaticText;
class wxTextCtrl;

namespace kestal {

class NodeList;

class BoundDlg : public wxDialog {
public:
    // Type mode: one entry per board type of the catalogue.
    BoundDlg(wxWindow* parent, NodeList* nodeList);
    // Unit mode: one entry per current board of unit `nodeId` ("<slot>: <name>"), as the unit has them
    // now; each entry names its board by its slot.
    BoundDlg(wxWindow* parent, NodeList* nodeList, int nodeId);

private:
    void Build(const std::vector<std::string>& entries);
    void BuildRows();
    void OnChoice(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);

    wxChoice* choice_ = nullptr;
    std::vector<wxStaticText*> labels_;
    std::vector<wxTextCtrl*> lowerFields_;
    std::vector<wxTextCtrl*> upperFields_;
    int nodeId_ = -1;
    bool typeMode_ = true;
    int selectedType_ = 0;
    std::vector<int> choiceTypes_;
    std::vector<int> choiceSlots_;  // unit mode: the slot of each entry
    wxFlexGridSizer* rowGrid_ = nullptr;
    NodeList* nodeList_;
};

}  // namespace kestal
