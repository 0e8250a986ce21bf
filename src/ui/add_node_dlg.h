#pragma once
// AddNodeDlg: the small dialog of "Добавить блок", with the new unit's address and name. It only
// collects them; the main window checks them and adds the unit. "Подтвердить" ends it with wxID_OK,
// "Отменить", the close box and Escape with wxID_CANCEL.
#include <wx/dialog.h>

#include <string>

class wxTextCtrl;

namespace kestal {

class AddNodeDlg : public wxDialog {
public:
    explicit AddNodeDlg(wxWindow* parent);

    std::string GetIp() const;
    // The name field (GetName is the window's own name in the toolkit).
    std::string GetUnitName() const;
    // The address is one the station can ask: dotted-decimal IPv4, optionally ":port" (the same rule
    // every SNMP request follows, so that no unit is saved that would never be asked).
    bool CheckIp() const;

private:
    wxTextCtrl* ipField_ = nullptr;
    wxTextCtrl* nameField_ = nullptr;
};

}  // namespace kestal
