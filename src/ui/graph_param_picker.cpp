/*
 * Keeps a tick list and a limits choice in step. A click and Tick both pass through Ticked, which
 * settles the ticks and the chosen parameter, then FillChoice, which rebuilds the choice from
 * them. With a valid `first`, the chosen parameter stays ticked, and Params relies on that when it
 * puts it first unchecked. The operator's handlers run changed_; Tick and Choose do not.
 */
#include "ui/graph_param_picker.h"

#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

#include "ui/wx_text.h"

namespace kestal {

GraphParamPicker::GraphParamPicker(wxWindow* parent, const std::vector<std::string>& labels, int first,
                                   std::function<void()> changed)
    : wxPanel(parent, wxID_ANY), labels_(labels), changed_(std::move(changed)), chosen_(first) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, L"Параметры на графике:"), wxSizerFlags().Border(wxBOTTOM, 3));
    wxArrayString items;
    for (const std::string& label : labels_) items.Add(ToWx(label));
    list_ = new wxCheckListBox(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, items);
    if (first >= 0 && static_cast<size_t>(first) < labels_.size()) list_->Check(static_cast<unsigned>(first));
    list_->Bind(wxEVT_CHECKLISTBOX, [this](wxCommandEvent& event) {
        Ticked(event.GetInt());
        changed_();
    });
    sizer->Add(list_, wxSizerFlags(1).Expand());
    choiceLabel_ = new wxStaticText(this, wxID_ANY, L"Пределы на графике:");
    sizer->Add(choiceLabel_, wxSizerFlags().Border(wxTOP | wxBOTTOM, 3));
    choice_ = new wxChoice(this, wxID_ANY);
    choice_->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
        // Entries count ticked parameters alone: with 0, 2 and 3 ticked, entry 1 is parameter 2.
        chosen_ = choiceParams_.at(static_cast<size_t>(event.GetSelection()));
        changed_();
    });
    sizer->Add(choice_, wxSizerFlags().Expand());
    SetSizer(sizer);
    FillChoice();
}

std::vector<int> GraphParamPicker::Params() const {
    std::vector<int> params = {chosen_};
    for (unsigned i = 0; i < list_->GetCount(); ++i)
        if (list_->IsChecked(i) && static_cast<int>(i) != chosen_) params.push_back(static_cast<int>(i));
    return params;
}

void GraphParamPicker::Tick(int param, bool ticked) {
    // Check raises no event when called from code, so Ticked is called by hand.
    list_->Check(static_cast<unsigned>(param), ticked);
    Ticked(param);
}

void GraphParamPicker::Choose(int param) {
    // Without this refusal Params would return a parameter that has no tick.
    if (!list_->IsChecked(static_cast<unsigned>(param))) return;
    chosen_ = param;
    FillChoice();
}

void GraphParamPicker::Ticked(int param) {
    const auto item = static_cast<unsigned>(param);
    wxArrayInt ticked;
    if (list_->GetCheckedItems(ticked) == 0) list_->Check(item);  // one stays drawn
    // With 0, 2 and 3 ticked and 2 chosen, unticking 2 leaves `ticked` as 0 and 3, so the limits
    // pass to 0. The array predates the re-tick above and can be empty, hence `param`.
    if (!list_->IsChecked(static_cast<unsigned>(chosen_))) chosen_ = ticked.IsEmpty() ? param : ticked[0];
    FillChoice();
}

void GraphParamPicker::FillChoice() {
    choice_->Clear();
    choiceParams_.clear();
    for (unsigned i = 0; i < list_->GetCount(); ++i) {
        if (!list_->IsChecked(i)) continue;
        choiceParams_.push_back(static_cast<int>(i));
        choice_->Append(ToWx(labels_[i]));
        if (static_cast<int>(i) == chosen_) choice_->SetSelection(static_cast<int>(choiceParams_.size() - 1));
    }
    // With one parameter ticked there is nothing to choose.
    const bool several = choiceParams_.size() > 1;
    choiceLabel_->Show(several);
    choice_->Show(several);
    Layout();
}

}  // namespace kestal
