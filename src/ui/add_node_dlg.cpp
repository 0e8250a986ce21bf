/*
 * Collects an address and a name in two text fields and puts them before a check given by the
 * caller when the confirm button is pressed. The button's handler calls Confirm, which reads both
 * fields through the getters, passes them to the check and reports a refusal. Only a true result
 * lets the event travel on to the toolkit, which then ends the dialog. The entry is stored nowhere
 * else, so the getters return whatever the fields hold at that moment.
 */
#include "ui/add_node_dlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <utility>

#include "model/unit_address.h"
#include "platform/prompter.h"
#include "ui/message_box.h"
#include "ui/station_look.h"
#include "ui/wx_text.h"

namespace kestal {

AddNodeDlg::AddNodeDlg(wxWindow* parent, Check check)
    : wxDialog(parent, wxID_ANY, L"Добавить узел"), check_(std::move(check)) {
    ApplyStationFont(this);

    auto* fields = new wxFlexGridSizer(2, 0, 0);
    const wxSizerFlags label = wxSizerFlags().Border(wxLEFT, 5).CentreVertical();
    // Wide enough for an address with a port, and a unit's name.
    const wxSize fieldSize(FromDIP(220), -1);
    ipField_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, fieldSize);
    nameField_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, fieldSize);
    fields->Add(new wxStaticText(this, wxID_ANY, L"IP: "), label);
    fields->Add(ipField_);
    fields->Add(new wxStaticText(this, wxID_ANY, L"Название: "), label);
    fields->Add(nameField_);

    auto* buttons = new wxStdDialogButtonSizer;
    auto* confirm = new wxButton(this, wxID_OK, L"Подтвердить");
    confirm->SetDefault();  // Enter in a field presses it
    confirm->Bind(wxEVT_BUTTON, &AddNodeDlg::OnConfirm, this);
    buttons->AddButton(confirm);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, L"Отменить"));
    buttons->Realize();

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(fields, wxSizerFlags(0).Border(wxALL, 10));
    outer->Add(buttons, wxSizerFlags(0).CentreHorizontal().Border(wxLEFT | wxRIGHT | wxBOTTOM, 10));
    // Fitted: the toolkit's default dialog size would leave most of the dialog empty.
    SetSizerAndFit(outer);
}

bool AddNodeDlg::Confirm() {
    // A dialog made without a check holds an empty std::function, and calling one throws; here it
    // counts as no refusal.
    const std::string refused = check_ ? check_(GetIp(), GetUnitName()) : std::string();
    if (refused.empty()) return true;
    ShowNotice(refused, kCaptionMessage);
    ipField_->SetFocus();
    return false;
}

void AddNodeDlg::OnConfirm(wxCommandEvent& event) {
    // An event that is not skipped counts as handled, so the toolkit's own handling of wxID_OK
    // does not run and a refused entry leaves the dialog open.
    if (Confirm()) event.Skip();  // the dialog ends with wxID_OK
}

std::string AddNodeDlg::GetIp() const { return FromWx(ipField_->GetValue()); }

std::string AddNodeDlg::GetUnitName() const { return FromWx(nameField_->GetValue()); }

bool AddNodeDlg::CheckIp() const { return ParseUnitAddress(GetIp()).has_value(); }

}  // namespace kestal
