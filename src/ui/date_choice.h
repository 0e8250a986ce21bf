#pragma once
// DateChoice: the period dialog of a graph or an export. It collects a start and an end, each a date
// and a time of day read as local time, and checks the period (CheckPeriod) before it ends with
// wxID_OK: "Подтвердить" and the three quick buttons (a quick button first sets both ends, as if the
// operator had typed them) end it only with a period that can be used; a refused one is told in a
// "Внимание" box above the dialog, which stays open with what was entered, to be corrected. "Отменить",
// Escape and the close box end it with wxID_CANCEL. Nothing persists between two dialogs: each starts
// from yesterday at this time (on the first of a month, from 00:00:00 today) to now. Picking a day in
// a date picker's calendar closes the calendar (CloseCalendarOnPick).
//
// The present comes from a clock, the system's by default; tests pin it.
#include <wx/datetime.h>
#include <wx/dialog.h>

#include <cstdint>
#include <functional>
#include <string>

class wxDatePickerCtrl;
class wxTimePickerCtrl;

namespace kestal {

class DateChoice : public wxDialog {
public:
    using Clock = std::function<wxDateTime()>;

    DateChoice(wxWindow* parent, const std::string& title, Clock clock = [] { return wxDateTime::Now(); });

    // Seconds since 1970 of the start and the end as the pickers hold them; -1 when out of range.
    int64_t GetStart() const;
    int64_t GetEnd() const;

    // Sets both pairs of pickers.
    void SetSpan(const wxDateTime& start, const wxDateTime& end);

    // The starts of the quick spans and of the dialog, from the present `now`. None reaches back into
    // the previous day (the hour) or the previous month (the day, the month).
    static wxDateTime LastHourStart(const wxDateTime& now);
    static wxDateTime LastDayStart(const wxDateTime& now);
    static wxDateTime MonthStart(const wxDateTime& now);
    // The local moment a date picker and a time picker show, seconds since 1970; -1 when none.
    static int64_t Ticks(const wxDatePickerCtrl* date, const wxTimePickerCtrl* time);

private:
    // Sets the span from `start` to now and confirms it.
    void ChooseQuickSpan(wxDateTime (*start)(const wxDateTime&));
    // Ends the dialog with wxID_OK when the period can be used; otherwise tells why and stays.
    void Confirm();

    Clock clock_;
    wxDatePickerCtrl* startDate_ = nullptr;
    wxDatePickerCtrl* endDate_ = nullptr;
    wxTimePickerCtrl* startTime_ = nullptr;
    wxTimePickerCtrl* endTime_ = nullptr;
};

}  // namespace kestal
