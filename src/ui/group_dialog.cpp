/*
 * Shows a group's size and the unit it is reached through, and sends a changed setting to the
 * core. The constructor reads the view once and builds the rows from it; nothing here refreshes
 * them while the dialog is open. OnSave asks the core for its view again and lends
 * SaveUpstreamChoice the call that stores the setting. The core is held by reference and must
 * outlive the dialog.
 */
#include "ui/group_dialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

#include "network/station_core.h"
#include "ui/station_look.h"
#include "ui/upstream_choice.h"
#include "ui/wx_text.h"

namespace kestal {

namespace {

constexpr int kFrame = 10;

// A group the view does not list counts as 0 units, so the dialog still opens for it.
size_t UnitCount(const StationView& view, const std::string& group) {
    const auto& groups = view.Groups();
    auto found = std::find_if(groups.begin(), groups.end(), [&group](const GroupParam& g) { return g.name == group; });
    return found == groups.end() ? 0 : found->nodes.size();
}

}  // namespace

// The base class is initialised before the members, so the title reads `group` before it is moved
// into group_.
GroupDialog::GroupDialog(wxWindow* parent, StationCore& core, std::string group)
    : wxDialog(parent, wxID_ANY, ToWx("Группа «" + group + "»")), core_(core), group_(std::move(group)) {
    ApplyStationFont(this);
    const StationView& view = *core_.View();
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, ToWx("Блоков в группе: " + std::to_string(UnitCount(view, group_)))),
             wxSizerFlags().Border(wxALL, kFrame));

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    choice_ = new UpstreamChoice(this, view, view.GroupUpstream(group_), std::nullopt);
    row->Add(new wxStaticText(this, wxID_ANY, L"Доступен через: "), wxSizerFlags().CentreVertical());
    row->Add(choice_, wxSizerFlags(1).CentreVertical());
    row->AddSpacer(5);
    auto* save = new wxButton(this, wxID_ANY, L"Сохранить", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    save->Bind(wxEVT_BUTTON, &GroupDialog::OnSave, this);
    row->Add(save, wxSizerFlags().CentreVertical());
    top->Add(row, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT, kFrame));
    top->Add(new wxStaticText(this, wxID_ANY, L"Для блоков группы без своей настройки."),
             wxSizerFlags().Border(wxLEFT | wxRIGHT | wxTOP, kFrame));

    // Closing stores nothing; a choice that was not saved with the other button is dropped.
    top->Add(new wxButton(this, wxID_OK, L"Закрыть"), wxSizerFlags().Centre().Border(wxALL, kFrame));
    SetSizerAndFit(top);
    FitOnceShown(this);
}

void GroupDialog::OnSave(wxCommandEvent&) {
    SaveUpstreamChoice(*this, *choice_, *core_.View(),
                       [this](std::optional<int> upstream, std::function<void(UpstreamChange)> done) {
                           // The outcome returns through `done`, so it is passed on and not
                           // answered here.
                           core_.SetGroupUpstream(group_, upstream, std::move(done));
                       });
}

void OpenGroupDialog(wxWindow* parent, StationCore& core, const std::string& group) {
    GroupDialog dialog(parent, core, group);
    dialog.ShowModal();
}

}  // namespace kestal
