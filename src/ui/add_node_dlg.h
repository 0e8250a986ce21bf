#pragma once
// AddNodeDlg: the small dialog of "Добавить блок", with the new unit's address and name. It only
// collects them; the main window adds the unit. "Подтвердить" (also Enter) has the entry checked first:
// an entry the check refuses is named in a "Message" box and the dialog stays open with what was typed;
// otherwise it ends with wxID_OK. "Отменить", the close box and Escape end it with wxID_CANCEL.
#include <wx/dialog.h>

#include <functional>
#include <string>

class wxTextCtrl;

namespace kestal {

class AddNodeDlg : public wxDialog {
public:
    // Why an address and a name cannot be added; "" when they can.
    using Check = std::function<std::string(const std::string& ip, const std::string& name)>;

    explicit AddNodeDlg(wxWindow* parent, Check check = {});

    // What "Подтвердить" does before the dialog ends: true when the check takes the entry; otherwise
    // the operator is told why, and the fields keep what was typed.
    bool Confirm();

    std::string GetIp() const;
    // The name field (GetName is the window's own name in the toolkit).
    std::string GetUnitName() const;
    // The address is one the station can ask: dotted-decimal IPv4, optionally ":port" (the same rule
    // every SNMP request follows, so that no unit is saved that would never be asked).
    bool CheckIp() const;

private:
    void OnConfirm(wxCommandEvent& event);

    Check check_;
    wxTextCtrl* ipField_ = nullptr;
    wxTextCtrl* nameField_ = nullptr;
};

}  // namespace kestal
