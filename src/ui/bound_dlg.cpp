#include "ui/bound_dlg.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <tuple>

#include <wx/weakref.h>

#include "network/station_core.h"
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
constexpr const char* kNothingChanged = "Ни одна граница не изменена: сохранять нечего.";
// The widest text a field is made for: a limit in fixed notation with 2 decimals.
constexpr const char* kWidestLimit = "-0000000.00";

// A field's text as the dialog shows a limit.
wxString FieldText(double value) { return wxString::FromCDouble(value, 2); }

// Why a field's text is no limit, as the warning names it; empty when it is one.
std::string FaultText(TypedLimit::Fault fault) {
    switch (fault) {
        case TypedLimit::Fault::kNone: return {};
        case TypedLimit::Fault::kNotANumber: return "не число";
        case TypedLimit::Fault::kOutOfRange: return "число вне допустимых пределов";
    }
    return {};
}

// Looks the type up by its catalogue index, not by its position in the choice; null when the
// catalogue has no such type, which both callers test for.
const board_type::BoardType* FindType(const StationView& list, int index) {
    return board_type::FindBoardTypeByIndex(list.BoardTypes(), index);
}

}  // namespace

BoundDlg::BoundDlg(wxWindow* parent, StationCore& core)
    : wxDialog(parent, wxID_ANY, ToWx(kTitle), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      core_(core) {
    std::vector<std::string> entries;
    for (const board_type::BoardType& type : View().BoardTypes()) {
        entries.push_back(type.name);
        choiceTypes_.push_back(type.index);
    }
    Build(entries);
}

// Two boards of one type give two entries with the same type index, so the slot is kept beside it
// to tell their limits apart.
BoundDlg::BoundDlg(wxWindow* parent, StationCore& core, int nodeId)
    : wxDialog(parent, wxID_ANY, ToWx(kTitle), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      nodeId_(nodeId), typeMode_(false), core_(core) {
    std::vector<std::string> entries;
    for (const UnitBoard& board : View().Boards(nodeId_)) {
        entries.push_back(std::to_string(board.slot) + ": " + View().BoardName(nodeId_, board.slot));
        choiceTypes_.push_back(board.type->index);
        choiceSlots_.push_back(board.slot);
    }
    Build(entries);
}

const StationView& BoundDlg::View() const { return *core_.View(); }

void BoundDlg::Build(const std::vector<std::string>& entries) {
    ApplyStationFont(this);
    FitOnceShown(this, [this] { GetSizer()->SetSizeHints(this); });
    Bind(wxEVT_CHAR_HOOK, &BoundDlg::OnCharHook, this);
    auto* top = new wxBoxSizer(wxVERTICAL);
    // On this path choice_, rowGrid_ and the rule controls stay null; no save button or choice
    // handler is made either, so nothing reaches the code that uses them.
    if (choiceTypes_.empty() || entries.size() != choiceTypes_.size()) {
        // Nothing to choose: nothing the rows could be about.
        top->Add(new wxStaticText(this, wxID_ANY, ToWx(typeMode_ ? kNoTypes : kNoBoards)),
                 wxSizerFlags().Border(wxALL, 20));
        SetSizer(top);
        top->SetSizeHints(this);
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
    // The place of the save row, remembered before that row is added: the choice row, spacer, grid
    // and spacer come first, so it is 4. Inserting the rule box there later pushes the save row
    // below it.
    const size_t rulePlace = top->GetItemCount();
    auto* save = new wxButton(this, wxID_ANY, L"Сохранить");
    save->Bind(wxEVT_BUTTON, &BoundDlg::OnSave, this);
    auto* saveRow = new wxBoxSizer(wxHORIZONTAL);
    saveRow->Add(save);
    top->Add(saveRow, wxSizerFlags().CentreHorizontal().Border(wxBOTTOM, 5));
    SetSizer(top);
    // Needs the choice, its selection, selectedType_, the grid and the dialog's sizer in place,
    // since it reads the selected entry and fits the dialog through GetSizer.
    BuildRows(-1);
    // Made after the rows' fields, so that the fields come first among the dialog's children.
    BuildRuleRow(top, rulePlace);
    // The ShowRule call made from within BuildRows found no rule controls yet and returned, so the
    // first rule is shown here.
    ShowRule();
}

void BoundDlg::BuildRuleRow(wxBoxSizer* top, size_t place) {
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, L"Тревога для всех плат этого типа");
    // The controls are children of the static box itself, not of the dialog, as the toolkit
    // recommends for what lies inside a box.
    wxWindow* parent = box->GetStaticBox();
    auto* grid = new wxFlexGridSizer(2, 5, 10);
    beginAfter_ = new wxSpinCtrl(parent, wxID_ANY, "1", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1, 1000, 1);
    endAfter_ = new wxSpinCtrl(parent, wxID_ANY, "1", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1, 1000, 1);
    clearBand_ = new wxSpinCtrlDouble(parent, wxID_ANY, "0", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0, 50,
                                      0, 0.5);
    clearBand_->SetDigits(1);
    const wxSizerFlags label = wxSizerFlags().CentreVertical();
    grid->Add(new wxStaticText(parent, wxID_ANY, L"Начинается после опросов вне границ:"), label);
    grid->Add(beginAfter_, wxSizerFlags().Expand());
    grid->Add(new wxStaticText(parent, wxID_ANY, L"Снимается после опросов в границах:"), label);
    grid->Add(endAfter_, wxSizerFlags().Expand());
    grid->Add(new wxStaticText(parent, wxID_ANY, L"Полоса возврата, % от диапазона:"), label);
    grid->Add(clearBand_, wxSizerFlags().Expand());
    box->Add(grid, wxSizerFlags().Border(wxALL, 5));
    top->Insert(place, box, wxSizerFlags().CentreHorizontal().Border(wxALL, 5));
}

std::string BoundDlg::SelectedTypeName() const {
    const board_type::BoardType* type = FindType(View(), selectedType_);
    return type ? type->name : std::string();
}

void BoundDlg::ShowRule() {
    if (!beginAfter_) return;
    // Kept as the baseline that OnSave compares the controls with, to tell whether the rule was
    // changed.
    shownRule_ = View().Alarms().RuleOf(SelectedTypeName());
    beginAfter_->SetValue(shownRule_.beginAfter);
    endAfter_->SetValue(shownRule_.endAfter);
    clearBand_->SetValue(shownRule_.clearBand);
}

void BoundDlg::BuildRows(int fieldHeight) {
    const board_type::BoardType* type = FindType(View(), selectedType_);
    if (!type) return;
    // These vectors do not own their windows. When the choice changes, OnChoice has already
    // destroyed the old ones, so the pointers must be dropped before new ones are added.
    labels_.clear();
    lowerFields_.clear();
    upperFields_.clear();
    // One grid row per parameter; the five columns are filled in order with the lower field, a
    // sign, the label, a sign and the upper field.
    rowGrid_->SetRows(static_cast<int>(type->params.size()));

    // The width is measured in the dialog's font, with some room added for the field's borders and
    // margins.
    const wxSize fieldSize(GetTextExtent(kWidestLimit).GetWidth() + FromDIP(24), fieldHeight);
    // Typed characters other than those of a number are refused.
    wxTextValidator filter(wxFILTER_INCLUDE_CHAR_LIST);
    // This filters single characters only: "1-2" or "e" can still be typed, so OnSave has to parse
    // the whole text.
    filter.SetCharIncludes("0123456789.,eE+-");
    const wxSizerFlags cell = wxSizerFlags().Border(wxRIGHT, 10).CentreVertical();
    for (const board_type::BoardParam& param : type->params) {
        auto* lower = new wxTextCtrl(this, wxID_ANY, "0", wxDefaultPosition, fieldSize, 0, filter);
        auto* upper = new wxTextCtrl(this, wxID_ANY, "0", wxDefaultPosition, fieldSize, 0, filter);
        auto* label = new wxStaticText(this, wxID_ANY, ToWx(param.label));
        rowGrid_->Add(lower, cell);
        rowGrid_->Add(new wxStaticText(this, wxID_ANY, " <= "), cell);
        rowGrid_->Add(label, wxSizerFlags().Border(wxRIGHT, 10).Centre());
        rowGrid_->Add(new wxStaticText(this, wxID_ANY, " <= "), cell);
        rowGrid_->Add(upper, cell);
        lowerFields_.push_back(lower);
        labels_.push_back(label);
        upperFields_.push_back(upper);
    }
    ShowLimits();
    GetSizer()->SetSizeHints(this);
    // Texts made while the dialog is on the screen are measured in the toolkit's default font until it
    // has applied the dialog's: fitted only now, the dialog would cut the last column off.
    if (IsShown())
        CallAfter([this] {
            // A control caches its best size; without dropping the cached one, the second fit
            // would repeat the early measurement.
            for (wxWindow* child : GetChildren())
                if (dynamic_cast<wxStaticText*>(child)) child->InvalidateBestSize();
            GetSizer()->SetSizeHints(this);
        });
}

void BoundDlg::ShowLimits() {
    const size_t entry = static_cast<size_t>(choice_->GetSelection());
    // In type mode choiceSlots_ is empty, so the slot is looked up only in unit mode.
    const Limits limits = typeMode_ ? View().TypeLimitsOf(choiceTypes_[entry]) : View().GetBounds(nodeId_, choiceSlots_[entry]);
    shown_.clear();
    for (size_t i = 0; i < lowerFields_.size(); ++i) {
        // The pairs of a short limit file end early: the rows after them show no limits.
        wxString lower = "0", upper = "0";
        // -1 stands for a limit that is not set and is shown as "0". An unset lower limit hides
        // the upper one too: (5, -1) gives "5.00" and "0", while (-1, 7) gives "0" and "0".
        if (i < limits.size() && limits[i].first != -1) {
            lower = FieldText(limits[i].first);
            if (limits[i].second != -1) upper = FieldText(limits[i].second);
        }
        lowerFields_[i]->ChangeValue(lower);
        upperFields_[i]->ChangeValue(upper);
        // The very strings put into the fields are kept, so an untouched row compares equal in
        // OnSave.
        shown_.emplace_back(lower, upper);
    }
    // The rule belongs to the board type, so it is refreshed whenever the rows may have moved to
    // another type.
    ShowRule();
}

void BoundDlg::OnChoice(wxCommandEvent& event) {
    const int entry = event.GetSelection();
    if (entry < 0 || static_cast<size_t>(entry) >= choiceTypes_.size()) return;
    selectedType_ = choiceTypes_[static_cast<size_t>(entry)];
    // A field made while the dialog is on the screen learns its final height only once the toolkit has
    // drawn it, and not always by the time the dialog is fitted again: the new fields get the height of
    // those they replace, which the toolkit has drawn.
    const int fieldHeight = lowerFields_.empty() ? -1 : lowerFields_.front()->GetSize().y;
    // Destroys the old row windows along with their sizer items, which is why the height was read
    // from one of them first.
    rowGrid_->Clear(true);
    BuildRows(fieldHeight);
}

void BoundDlg::OnSave(wxCommandEvent&) {
    const int entry = choice_->GetSelection();
    if (entry < 0 || static_cast<size_t>(entry) >= choiceTypes_.size()) return;
    // The rows the operator changed, each read whole before anything is asked or stored: a field that
    // holds no limit stores nothing at all.
    LimitChange change;
    for (size_t i = 0; i < lowerFields_.size() && i < shown_.size(); ++i) {
        const wxString lowerText = lowerFields_[i]->GetValue(), upperText = upperFields_[i]->GetValue();
        if (lowerText == shown_[i].first && upperText == shown_[i].second) continue;
        LimitChange::Row row{static_cast<int>(i), 0, 0};
        for (auto [text, value, side] :
             {std::tuple{&lowerText, &row.lower, "нижняя"}, std::tuple{&upperText, &row.upper, "верхняя"}}) {
            const TypedLimit read = ReadTypedLimit(FromWx(*text));
            if (read.fault != TypedLimit::Fault::kNone) {
                ShowNotice("Строка «" + FromWx(labels_[i]->GetLabel()) + "», " + side + " граница: " +
                               FaultText(read.fault) + ". Границы не сохранены.",
                           kCaptionWarning);
                return;
            }
            *value = read.value;
        }
        change.rows.push_back(row);
    }
    // The dialog sets three of the rule's keys; the others (flapping) stay as alarms.ini has them.
    AlarmRule rule = shownRule_;
    rule.beginAfter = beginAfter_->GetValue();
    rule.endAfter = endAfter_->GetValue();
    rule.clearBand = clearBand_->GetValue();
    const bool ruleChanged = rule != shownRule_;
    if (change.rows.empty() && !ruleChanged) {
        ShowNotice(kNothingChanged, kCaptionWarning);
        return;
    }
    if (!AskYesNo(this, typeMode_ ? kTypeQuestion : kUnitQuestion, kCaptionWarning)) return;
    const size_t chosen = static_cast<size_t>(entry);
    change.type = choiceTypes_[chosen];
    if (!typeMode_) {
        change.unitId = nodeId_;
        change.slot = choiceSlots_[chosen];
    }
    if (ruleChanged) {
        change.rule = rule;
        shownRule_ = rule;
    }
    // Until the core has stored them (after a poll that runs), the rows show what was saved.
    for (const LimitChange::Row& row : change.rows) {
        const size_t i = static_cast<size_t>(row.param);
        shown_[i] = {FieldText(row.lower), FieldText(row.upper)};
        lowerFields_[i]->ChangeValue(shown_[i].first);
        upperFields_[i]->ChangeValue(shown_[i].second);
    }
    core_.SetLimits(std::move(change), [self = wxWeakRef<BoundDlg>(this), stored = stored_, entry](WriteFailures failures) {
        if (self && self->choice_->GetSelection() == entry) self->ShowLimits();
        if (stored) stored();
        if (failures.count > 0) ShowNotice(FilesNotWrittenText(failures), kCaptionWarning);
    });
}

void BoundDlg::OnCharHook(wxKeyEvent& event) {
    // Escape closes the dialog as its close box does: it has no Cancel button the toolkit could press.
    if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers()) {
        Close();
        return;
    }
    // Passes other keys on; without it the hook would swallow them and nothing could be typed in
    // the fields.
    event.Skip();
}

}  // namespace kestal
