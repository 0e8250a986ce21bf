#include "ui/bound_dlg.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <optional>
#include <tuple>

#include "network/node_list.h"
#include "network/out_of_limits.h"
#include "model/limit_rules.h"
#include "ui/message_box.h"
#include "ui/station_look.h"
#include "ui/wx_text.h"

namespace kestal {

namespace {

constexpr const char* kTitle = "Пороговые значения";
constexpr const char* kTypeQuestion =
    "Вы действительно хотите установить границы для всех блоков типа? Границы отдельных блоков будут "
    "перезаписаны.";
constexpr const char* kUnitQuestion = "Вы действительно хотите изменить границы блока?";
constexpr const char* kNoTypes = "В каталоге плат нет ни одного типа платы.";
constexpr const char* kNoBoards = "В блоке нет плат, для которых можно задать границы.";
// The widest text a field is made for: a limit in fixed notation with 2 decimals.
constexpr const char* kWidestLimit = "-0000000.00";

// A field's text as the dialog shows a limit.
wxString FieldText(double value) { return wxString::FromCDouble(value, 2); }

// What a field holds, read as a limit; nullopt when it holds no number.
std::optional<double> ReadField(const wxTextCtrl* field) {
    return ParseLimitText(FromWx(field->GetValue()), LimitText::kPrefix);
}

const board_type::BoardType* FindType(const NodeList& list, int index) {
    return board_type::FindBoardTypeByIndex(list.BoardTypes(), index);
}

}  // namespace

BoundDlg::BoundDlg(wxWindow* parent, NodeList* nodeList)
    : wxDialog(parent, wxID_ANY, ToWx(kTitle)), nodeList_(nodeList) {
    std::vector<std::string> entries;
    for (const board_type::BoardType& type : nodeList_->BoardTypes()) {
        entries.push_back(type.name);
        choiceTypes_.push_back(type.index);
    }
    Build(entries);
}

BoundDlg::BoundDlg(wxWindow* parent, NodeList* nodeList, int nodeId)
    : wxDialog(parent, wxID_ANY, ToWx(kTitle)), nodeId_(nodeId), typeMode_(false), nodeList_(nodeList) {
    std::vector<std::string> entries;
    for (const UnitBoard& board : nodeList_->Boards(nodeId_)) {
        entries.push_back(std::to_string(board.slot) + ": " + nodeList_->BoardName(nodeId_, board.slot));
        choiceTypes_.push_back(board.type->index);
        choiceSlots_.push_back(board.slot);
    }
    Build(entries);
}

void BoundDlg::Build(const std::vector<std::string>& entries) {
    ApplyStationFont(this);
    FitOnceShown(this);
    auto* top = new wxBoxSizer(wxVERTICAL);
    if (choiceTypes_.empty() || entries.size() != choiceTypes_.size()) {
        // Nothing to choose: nothing the rows could be about.
        top->Add(new wxStaticText(this, wxID_ANY, ToWx(typeMode_ ? kNoTypes : kNoBoards)),
                 wxSizerFlags().Border(wxALL, 20));
        SetSizerAndFit(top);
        return;
    }
    wxArrayString choices;
    for (const std::string& entry : entries) choices.Add(ToWx(entry));
    choice_ = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, choices);
    choice_->SetSelection(0);
    selectedType_ = choiceTypes_.front();
    choice_->Bind(wxEVT_CHOICE, &BoundDlg::OnChoice, this);

    auto* choiceRow = new wxBoxSizer(wxHORIZONTAL);
    choiceRow->Add(choice_, wxSizerFlags(1));
    top->Add(choiceRow, wxSizerFlags().Expand());
    top->AddSpacer(5);
    rowGrid_ = new wxFlexGridSizer(5, 1, 1);
    top->Add(rowGrid_, wxSizerFlags(0).CentreHorizontal());
    top->AddSpacer(5);
    auto* save = new wxButton(this, wxID_ANY, L"Сохранить");
    save->Bind(wxEVT_BUTTON, &BoundDlg::OnSave, this);
    auto* saveRow = new wxBoxSizer(wxHORIZONTAL);
    saveRow->Add(save);
    top->Add(saveRow, wxSizerFlags().CentreHorizontal().Border(wxBOTTOM, 5));
    SetSizer(top);
    BuildRows();
}

void BoundDlg::BuildRows() {
    const board_type::BoardType* type = FindType(*nodeList_, selectedType_);
    if (!type) return;
    const int entry = choice_->GetSelection();
    const Limits limits = typeMode_ ? nodeList_->TypeLimitsOf(choiceTypes_[static_cast<size_t>(entry)])
                                    : nodeList_->GetBounds(nodeId_, choiceSlots_[static_cast<size_t>(entry)]);
    labels_.clear();
    lowerFields_.clear();
    upperFields_.clear();
    rowGrid_->SetRows(static_cast<int>(type->params.size()));

    const wxSize fieldSize(GetTextExtent(kWidestLimit).GetWidth() + FromDIP(24), -1);
    // Typed characters other than those of a number are refused.
    wxTextValidator filter(wxFILTER_INCLUDE_CHAR_LIST);
    filter.SetCharIncludes("0123456789.,eE+-");
    const wxSizerFlags cell = wxSizerFlags().Border(wxRIGHT, 10).CentreVertical();
    for (size_t i = 0; i < type->params.size(); ++i) {
        auto* lower = new wxTextCtrl(this, wxID_ANY, "0", wxDefaultPosition, fieldSize, 0, filter);
        auto* upper = new wxTextCtrl(this, wxID_ANY, "0", wxDefaultPosition, fieldSize, 0, filter);
        auto* label = new wxStaticText(this, wxID_ANY, ToWx(type->params[i].label));
        // The pairs of a short limit file end early: the rows after them show no limits.
        if (i < limits.size() && limits[i].first != -1) {
            lower->SetValue(FieldText(limits[i].first));
            upper->SetValue(limits[i].second == -1 ? wxString("0") : FieldText(limits[i].second));
        }
        rowGrid_->Add(lower, cell);
        rowGrid_->Add(new wxStaticText(this, wxID_ANY, " <= "), cell);
        rowGrid_->Add(label, wxSizerFlags().Border(wxRIGHT, 10).Centre());
        rowGrid_->Add(new wxStaticText(this, wxID_ANY, " <= "), cell);
        rowGrid_->Add(upper, cell);
        lowerFields_.push_back(lower);
        labels_.push_back(label);
        upperFields_.push_back(upper);
    }
    Fit();
    Layout();
}

void BoundDlg::OnChoice(wxCommandEvent& event) {
    const int entry = event.GetSelection();
    if (entry < 0 || static_cast<size_t>(entry) >= choiceTypes_.size()) return;
    selectedType_ = choiceTypes_[static_cast<size_t>(entry)];
    rowGrid_->Clear(true);
    BuildRows();
}

void BoundDlg::OnSave(wxCommandEvent&) {
    if (!AskYesNo(this, typeMode_ ? kTypeQuestion : kUnitQuestion, kCaptionWarning)) return;
    const int entry = choice_->GetSelection();
    if (entry < 0 || static_cast<size_t>(entry) >= choiceTypes_.size()) return;
    // Every field is read before anything is stored: one that holds no number stores nothing at all.
    std::vector<double> lower, upper;
    for (auto [fields, values, side] : {std::tuple{&lowerFields_, &lower, "нижняя"},
                                        std::tuple{&upperFields_, &upper, "верхняя"}}) {
        for (size_t i = 0; i < fields->size(); ++i) {
            const std::optional<double> value = ReadField((*fields)[i]);
            if (!value) {
                ShowNotice("Строка «" + FromWx(labels_[i]->GetLabel()) + "», " + side +
                               " граница: не число. Границы не сохранены.",
                           kCaptionWarning);
                return;
            }
            values->push_back(*value);
        }
    }
    WriteFailures failures;
    for (size_t i = 0; i < lower.size() && i < upper.size(); ++i) {
        if (typeMode_)
            failures.Add(nodeList_->SetTypeLimit(choiceTypes_[static_cast<size_t>(entry)], static_cast<int>(i), lower[i], upper[i]));
        else
            failures.Add(nodeList_->SetBound(nodeId_, choiceSlots_[static_cast<size_t>(entry)], static_cast<int>(i), lower[i], upper[i]));
    }
    if (failures.count > 0) ShowNotice(WriteFailuresText(failures), kCaptionWarning);
}

}  // namespace kestal
