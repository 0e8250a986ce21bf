#pragma once
// MaintenanceDialog: the maintenance periods of one unit, one group or the whole network, opened from
// the tree's context menu ("Обслуживание…"). It lists the periods set on that target, removes the one
// chosen, and adds one: one-off (a date and a time from and to) or weekly (days of the week and times
// of day; an end before the start runs into the next day), with a comment. The work is the core's
// (StationCore::AddMaintenance, RemoveMaintenance); a refusal is shown over the dialog, and the list
// follows the view once the core has done it. Modal; the operator's name is the core's to set.
#include <wx/dialog.h>

#include <functional>
#include <vector>

#include "model/maintenance_period.h"
#include "network/maintenance/maintenance_schedule.h"

class wxCheckBox;
class wxDatePickerCtrl;
class wxListCtrl;
class wxRadioButton;
class wxTextCtrl;
class wxTimePickerCtrl;

namespace kestal {

class StationCore;

class MaintenanceDialog : public wxDialog {
public:
    // `changed` runs after each change the core made (the tree shows the marks again).
    MaintenanceDialog(wxWindow* parent, StationCore& core, MaintenanceTarget target, std::function<void()> changed);

    // The dialog's title for a target: "Обслуживание: Узел А", "…: группа Север", "…: вся сеть".
    static std::string TitleFor(const MaintenanceTarget& target);
    // The period the fields describe, for the target (not checked: the core checks it).
    MaintenancePeriod PeriodFromFields() const;
    // The periods listed, as the latest view has them.
    const std::vector<MaintenancePeriod>& Listed() const { return listed_; }

    // The controls, for the dialog's tests.
    wxRadioButton* OnceChoice() const { return once_; }
    wxRadioButton* WeeklyChoice() const { return weekly_; }
    wxCheckBox* DayBox(int day) const { return days_[day]; }
    wxTimePickerCtrl* WeeklyStart() const { return weeklyStart_; }
    wxTimePickerCtrl* WeeklyEnd() const { return weeklyEnd_; }
    wxTextCtrl* CommentField() const { return comment_; }
    wxListCtrl* PeriodList() const { return list_; }
    // What the buttons do.
    void Add();
    void RemoveChosen();

private:
    void Refill();
    void ShowKind();
    void Done(const MaintenanceChange& change);

    StationCore& core_;
    const MaintenanceTarget target_;
    std::function<void()> changed_;
    std::vector<MaintenancePeriod> listed_;
    wxListCtrl* list_ = nullptr;
    wxRadioButton* once_ = nullptr;
    wxRadioButton* weekly_ = nullptr;
    wxDatePickerCtrl* fromDate_ = nullptr;
    wxTimePickerCtrl* fromTime_ = nullptr;
    wxDatePickerCtrl* toDate_ = nullptr;
    wxTimePickerCtrl* toTime_ = nullptr;
    wxCheckBox* days_[7] = {};
    wxTimePickerCtrl* weeklyStart_ = nullptr;
    wxTimePickerCtrl* weeklyEnd_ = nullptr;
    wxTextCtrl* comment_ = nullptr;
};

}  // namespace kestal
