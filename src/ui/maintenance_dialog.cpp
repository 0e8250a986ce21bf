/*
 * Shows the maintenance periods of one target (a unit, a group or the whole network) in a list and
 * lets the operator add or remove them. The fields are gathered into a MaintenancePeriod and
 * handed to the core, and so is the number of a period to remove. Both answers arrive later in one
 * handler, which reports a refusal or reads the list anew from the core's view and tells the
 * opener through its callback. The rows and the stored periods behind them share one order, so
 * they must be refilled together.
 */
#include "ui/maintenance_dialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/datectrl.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>
#include <wx/weakref.h>

#include "network/out_of_limits.h"
#include "network/station_core.h"
#include "platform/prompter.h"
#include "ui/calendar_pick.h"
#include "ui/date_choice.h"
#include "ui/message_box.h"
#include "ui/station_look.h"
#include "ui/wx_text.h"

namespace kestal {

namespace {

// Monday comes first, and the index is also the bit number PeriodFromFields sets for the day, so
// the order cannot change here alone.
constexpr const wchar_t* kDayLabels[7] = {L"пн", L"вт", L"ср", L"чт", L"пт", L"сб", L"вс"};
constexpr const char* kChooseOne = "Выберите период в списке.";

// The values are list column positions: they must follow the order of the AppendColumn calls in
// the constructor.
enum ListColumn { kNumberColumn, kWhenColumn, kCommentColumn, kByColumn };

// Minutes since midnight, 0 to 1439, with the seconds dropped: 22:00 gives 22 * 60 + 0 = 1320.
int MinuteOf(const wxTimePickerCtrl* picker) {
    int hour = 0, minute = 0, second = 0;
    picker->GetTime(&hour, &minute, &second);
    return hour * 60 + minute;
}

// A labelled row of controls, bordered as the dialog's rows are.
wxBoxSizer* Row(wxWindow* parent, const wchar_t* label, std::initializer_list<wxWindow*> controls) {
    // The controls must already be children of `parent`; the sizer only places them, in the order
    // given. A null label leaves the label out.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    if (label) row->Add(new wxStaticText(parent, wxID_ANY, label), wxSizerFlags().CentreVertical().Border(wxRIGHT, 5));
    for (wxWindow* control : controls) row->Add(control, wxSizerFlags().CentreVertical().Border(wxRIGHT, 5));
    return row;
}

}  // namespace

std::string MaintenanceDialog::TitleFor(const MaintenanceTarget& target) {
    switch (target.kind) {
        case MaintenanceTarget::Kind::Unit: return "Обслуживание: " + target.name;
        case MaintenanceTarget::Kind::Group: return "Обслуживание: группа " + target.name;
        case MaintenanceTarget::Kind::Network: break;
    }
    return "Обслуживание: вся сеть";
}

// The title is built from `target` before the member initialiser moves it away, because the base
// class is initialised first.
MaintenanceDialog::MaintenanceDialog(wxWindow* parent, StationCore& core, MaintenanceTarget target,
                                     std::function<void()> changed)
    : wxDialog(parent, wxID_ANY, ToWx(TitleFor(target)), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      core_(core),
      target_(std::move(target)),
      changed_(std::move(changed)) {
    ApplyStationFont(this);
    const wxSizerFlags bordered = wxSizerFlags().Expand().Border(wxALL, FromDIP(8));

    list_ = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(620, 160)), wxLC_REPORT | wxLC_SINGLE_SEL);
    list_->AppendColumn(L"№", wxLIST_FORMAT_RIGHT, FromDIP(40));
    list_->AppendColumn(L"Когда", wxLIST_FORMAT_LEFT, FromDIP(290));
    list_->AppendColumn(L"Комментарий", wxLIST_FORMAT_LEFT, FromDIP(180));
    list_->AppendColumn(L"Кто", wxLIST_FORMAT_LEFT, FromDIP(100));
    auto* remove = new wxButton(this, wxID_ANY, L"Удалить выбранный");
    remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RemoveChosen(); });

    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, L"Новый период");
    // The controls of the new period are children of the static box itself, not of the dialog, as
    // wxWidgets advises for controls inside a wxStaticBoxSizer.
    wxWindow* boxWindow = box->GetStaticBox();
    const wxDateTime now = wxDateTime::Now().SetSecond(0);  // a period begins on a whole minute
    // The date pickers take the same two values as the time pickers, so an offer made at 23:30
    // ends at 01:30 with the next day's date.
    const wxDateTime later = now + wxTimeSpan::Hours(2);
    // wxRB_GROUP opens the group that the weekly button, created later without the flag, joins:
    // choosing one clears the other.
    once_ = new wxRadioButton(boxWindow, wxID_ANY, L"Однократно", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    fromDate_ = new wxDatePickerCtrl(boxWindow, wxID_ANY, now, wxDefaultPosition, wxDefaultSize, wxDP_DROPDOWN);
    fromTime_ = new wxTimePickerCtrl(boxWindow, wxID_ANY, now);
    toDate_ = new wxDatePickerCtrl(boxWindow, wxID_ANY, later, wxDefaultPosition, wxDefaultSize, wxDP_DROPDOWN);
    toTime_ = new wxTimePickerCtrl(boxWindow, wxID_ANY, later);
    CloseCalendarOnPick(*fromDate_);
    CloseCalendarOnPick(*toDate_);
    weekly_ = new wxRadioButton(boxWindow, wxID_ANY, L"Еженедельно");
    auto* days = new wxBoxSizer(wxHORIZONTAL);
    for (int day = 0; day < 7; ++day) {
        days_[day] = new wxCheckBox(boxWindow, wxID_ANY, kDayLabels[day]);
        days->Add(days_[day], wxSizerFlags().CentreVertical().Border(wxRIGHT, FromDIP(6)));
    }
    wxDateTime night = now;
    night.SetHour(22).SetMinute(0).SetSecond(0);
    wxDateTime morning = now;
    morning.SetHour(2).SetMinute(0).SetSecond(0);
    weeklyStart_ = new wxTimePickerCtrl(boxWindow, wxID_ANY, night);
    weeklyEnd_ = new wxTimePickerCtrl(boxWindow, wxID_ANY, morning);
    comment_ = new wxTextCtrl(boxWindow, wxID_ANY, wxEmptyString, wxDefaultPosition, FromDIP(wxSize(380, -1)));
    auto* add = new wxButton(boxWindow, wxID_ANY, L"Добавить");
    add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Add(); });

    const wxSizerFlags line = wxSizerFlags().Border(wxALL, FromDIP(4));
    box->Add(once_, line);
    box->Add(Row(boxWindow, L"    с", {fromDate_, fromTime_, new wxStaticText(boxWindow, wxID_ANY, L"по"), toDate_, toTime_}),
             line);
    box->Add(weekly_, line);
    auto* daysRow = new wxBoxSizer(wxHORIZONTAL);
    daysRow->AddSpacer(FromDIP(24));
    daysRow->Add(days);
    box->Add(daysRow, line);
    box->Add(Row(boxWindow, L"    с", {weeklyStart_, new wxStaticText(boxWindow, wxID_ANY, L"до"), weeklyEnd_,
                                      new wxStaticText(boxWindow, wxID_ANY, L"(раньше начала: до следующего дня)")}),
             line);
    box->Add(Row(boxWindow, L"Комментарий:", {comment_}), line);
    box->Add(add, wxSizerFlags().Right().Border(wxALL, FromDIP(4)));
    // A radio button sends this event when it becomes chosen, not when it is cleared, so both are
    // bound.
    once_->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { ShowKind(); });
    weekly_->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { ShowKind(); });

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(new wxStaticText(this, wxID_ANY, L"Периоды обслуживания (тревоги в это время не звучат и не требуют квитирования):"),
               wxSizerFlags().Border(wxLEFT | wxRIGHT | wxTOP, FromDIP(8)));
    outer->Add(list_, wxSizerFlags(1).Expand().Border(wxALL, FromDIP(8)));
    outer->Add(remove, wxSizerFlags().Left().Border(wxLEFT | wxRIGHT, FromDIP(8)));
    outer->Add(box, bordered);
    outer->Add(new wxButton(this, wxID_CANCEL, L"Закрыть"), wxSizerFlags().Right().Border(wxALL, FromDIP(8)));
    SetEscapeId(wxID_CANCEL);
    SetSizerAndFit(outer);
    FitOnceShown(this);
    Refill();
    // No event has come from the radio buttons yet, so the fields are matched to the chosen kind
    // once by hand.
    ShowKind();
}

void MaintenanceDialog::ShowKind() {
    const bool weekly = weekly_->GetValue();
    // The casts give the braced list a single element type; with the differing picker types the
    // loop would not compile.
    for (wxWindow* control : {static_cast<wxWindow*>(fromDate_), static_cast<wxWindow*>(fromTime_),
                              static_cast<wxWindow*>(toDate_), static_cast<wxWindow*>(toTime_)})
        control->Enable(!weekly);
    for (wxCheckBox* day : days_) day->Enable(weekly);
    weeklyStart_->Enable(weekly);
    weeklyEnd_->Enable(weekly);
}

// Only the fields of the chosen kind are filled; those of the other kind keep their defaults.
// Nothing is checked here: what the core refuses comes back as text to Done.
MaintenancePeriod MaintenanceDialog::PeriodFromFields() const {
    MaintenancePeriod period;
    period.target = target_;
    period.comment = FromWx(comment_->GetValue());
    period.weekly = weekly_->GetValue();
    if (period.weekly) {
        for (int day = 0; day < 7; ++day) {
            // One bit a day: Monday and Wednesday ticked add 1u << 0 and 1u << 2, that is 1 and 4,
            // together 5.
            if (days_[day]->GetValue()) period.days |= static_cast<Weekdays>(1u << day);
        }
        period.startMinute = MinuteOf(weeklyStart_);
        // The end may be smaller than the start: the offered 22:00 to 02:00 gives 1320 and 120,
        // which the label beside the fields explains as lasting into the next day.
        period.endMinute = MinuteOf(weeklyEnd_);
    } else {
        period.from = DateChoice::Ticks(fromDate_, fromTime_);
        period.to = DateChoice::Ticks(toDate_, toTime_);
    }
    return period;
}

// Row i shows listed_[i], and RemoveChosen relies on that, so the list must not be sorted or
// filled elsewhere. Clearing the rows also drops the selection.
void MaintenanceDialog::Refill() {
    listed_ = core_.View()->Maintenance().PeriodsOf(target_);
    list_->DeleteAllItems();
    for (size_t i = 0; i < listed_.size(); ++i) {
        const MaintenancePeriod& period = listed_[i];
        const long row = list_->InsertItem(static_cast<long>(i), std::to_string(period.number));
        list_->SetItem(row, kWhenColumn, ToWx(MaintenanceWhenText(period)));
        list_->SetItem(row, kCommentColumn, ToWx(period.comment));
        list_->SetItem(row, kByColumn, ToWx(period.by));
    }
}

// Runs for additions and removals alike. A refusal ends it early, leaving the list and the typed
// fields as they were; a failed file write is only reported, and the refresh still follows.
void MaintenanceDialog::Done(const MaintenanceChange& change) {
    if (!change.refused.empty()) {
        ShowNoticeOver(*this, change.refused, kCaptionWarning);
        return;
    }
    if (change.failures.count > 0) ShowNoticeOver(*this, FilesNotWrittenText(change.failures), kCaptionWarning);
    Refill();
    // The callback may be empty, and calling an empty std::function throws.
    if (changed_) changed_();
}

void MaintenanceDialog::Add() {
    // The answer can come after the dialog is closed and destroyed; the weak reference is then
    // null and the answer is dropped, whereas a captured `this` would dangle.
    core_.AddMaintenance(PeriodFromFields(), [self = wxWeakRef<MaintenanceDialog>(this)](MaintenanceChange change) {
        if (self) self->Done(change);
    });
}

void MaintenanceDialog::RemoveChosen() {
    const long chosen = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    // GetNextItem gives -1 when no row is selected; testing for that first keeps the cast to
    // size_t from seeing a negative number.
    if (chosen < 0 || static_cast<size_t>(chosen) >= listed_.size()) {
        ShowNoticeOver(*this, kChooseOne, kCaptionMessage);
        return;
    }
    // The period is named by its own number, not by its row, since rows shift whenever the list is
    // refilled.
    core_.RemoveMaintenance(listed_[chosen].number,
                            [self = wxWeakRef<MaintenanceDialog>(this)](MaintenanceChange change) {
                                if (self) self->Done(change);
                            });
}

}  // namespace kestal
