#include "ui/add_node_dlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "model/unit_address.h"
#include "ui/station_look.h"
#include "ui/wx_text.h"

namespace kestal {

AddNodeDlg::AddNodeDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, L"Добавить узел") {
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
    buttons->AddButton(new wxButton(this, wxID_OK, L"Подтвердить"));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, L"Отменить"));
    buttons->Realize();

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(fields, wxSizerFlags(0).Border(wxALL, 10));
    outer->Add(buttons, wxSizerFlags(0).CentreHorizontal().Border(wxLEFT | wxRIGHT | wxBOTTOM, 10));
    // Fitted: the toolkit's default dialog size would leave most of the dialog empty.
    SetSizerAndFit(outer);
}

std::string AddNodeDlg::GetIp() const { return FromWx(ipField_->GetValue()); }

std::string AddNodeDlg::GetUnitName() const { return FromWx(nameField_->GetValue()); }

bool AddNodeDlg::CheckIp() const { return ParseUnitAddress(GetIp()).has_value(); }

}  // namespace kestal
