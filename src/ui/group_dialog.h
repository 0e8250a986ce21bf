#pragma once
// GroupDialog: the modal dialog of one group of the tree: its name, how many units it holds, and
// "Доступен через", the unit every unit of the group without a setting of its own is reached through
// (UpstreamChoice; the upstream unit itself, when it sits in the group, is not reached through
// itself). The setting goes to the station core; a refusal is shown with the core's words.
//
// OpenGroupDialog is the door for the tree's context menu.
#include <wx/dialog.h>

#include <string>

namespace kestal {

class StationCore;
class UpstreamChoice;

class GroupDialog : public wxDialog {
public:
    GroupDialog(wxWindow* parent, StationCore& core, std::string group);

private:
    void OnSave(wxCommandEvent& event);

    StationCore& core_;
    const std::string group_;
    UpstreamChoice* choice_ = nullptr;
};

// Opens the dialog of `group` over `parent` and returns once it is closed.
void OpenGroupDialog(wxWindow* parent, StationCore& core, const std::string& group);

}  // namespace kestal
