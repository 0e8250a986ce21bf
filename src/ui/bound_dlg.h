#pragma once
// BoundDlg: "Пороговые значения", the lower and upper limits of the parameters of one board type
// (type mode: the type's limits, which a save copies into every board of that type in every unit) or
// of one board of one unit (unit mode). A choice at the top picks the type or the board; one row per
// parameter shows "lower <= label <= upper"; "Сохранить" stores, after a question, the rows whose
// fields the operator changed since they were shown (both limits of such a row), and then shows what
// every row holds. A row left as shown stores nothing, so that a save in type mode leaves the other
// limits of each board as they were. The save is handed to the station core, which runs it after the
// work queued before (a running poll); the rows show the limits saved at once, and what the core then
// holds once it has stored them.
//
// A field reads as a decimal number with a dot or a comma. A changed row whose field holds anything
// else, or a number too large for a double, stores nothing at all: a "Внимание" box names the row and
// the field before the question, and the dialog stays open. The dialog writes no file itself: the node
// list keeps the limits and writes their files; a file it could not write is reported once stored.
// Without anything to choose (a catalogue without types, a unit without current boards) the dialog
// shows a line saying so and no rows.
//
// Below the rows, the alarm rule of the chosen board's type (for every board of that type): an alarm
// begins after N polls in a row out of limits and ends after M polls in a row back inside the limits
// narrowed by a clearing band of H % of their span. It is saved with the limits, when changed.
//
// Openers show it modally and destroy it; it has no OK or Cancel button: the close box and Escape
// close it. It fits its rows whenever they are built, and can be made larger.
#include <wx/dialog.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class wxBoxSizer;
class wxChoice;
class wxSpinCtrl;
class wxSpinCtrlDouble;
class wxFlexGridSizer;
class wxStaticText;
class wxTextCtrl;

#include "model/alarm_settings.h"

namespace kestal {

class StationCore;
class StationView;

class BoundDlg : public wxDialog {
public:
    // Type mode: one entry per board type of the catalogue.
    BoundDlg(wxWindow* parent, StationCore& core);
    // Unit mode: one entry per current board of unit `nodeId` ("<slot>: <name>"), as the unit has them
    // now; each entry names its board by its slot.
    BoundDlg(wxWindow* parent, StationCore& core, int nodeId);

    // Called, also after the dialog has gone, once limits saved in it are stored.
    void OnStored(std::function<void()> stored) { stored_ = std::move(stored); }

private:
    void Build(const std::vector<std::string>& entries);
    // The rows of the selected type; `fieldHeight` the height of a field, -1 for the toolkit's.
    void BuildRows(int fieldHeight);
    const StationView& View() const;
    void ShowLimits();
    void OnChoice(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void BuildRuleRow(wxBoxSizer* top, size_t place);
    void ShowRule();
    std::string SelectedTypeName() const;

    wxChoice* choice_ = nullptr;
    std::vector<wxStaticText*> labels_;
    std::vector<wxTextCtrl*> lowerFields_;
    std::vector<wxTextCtrl*> upperFields_;
    std::vector<std::pair<wxString, wxString>> shown_;  // each row's (lower, upper) texts as shown
    int nodeId_ = -1;
    bool typeMode_ = true;
    int selectedType_ = 0;
    std::vector<int> choiceTypes_;
    std::vector<int> choiceSlots_;  // unit mode: the slot of each entry
    wxFlexGridSizer* rowGrid_ = nullptr;
    wxSpinCtrl* beginAfter_ = nullptr;
    wxSpinCtrl* endAfter_ = nullptr;
    wxSpinCtrlDouble* clearBand_ = nullptr;
    AlarmRule shownRule_;
    StationCore& core_;
    std::function<void()> stored_;
};

}  // namespace kestal
