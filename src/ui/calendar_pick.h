#pragma once
// Closes a date picker's calendar once the operator picks a day in it. The toolkit's picker on GTK
// keeps its calendar open after a click on a day (only a double click closes it); the calendar then
// covers what lies below it, and the operator's next click there picks another day. Here a day picked
// with the mouse or the keyboard, the day already shown included, closes the calendar; turning the
// month or the year keeps it open.
//
// The calendar closes once a double click would have had its second click: the second click of a
// double click on a day then still lands on the calendar, not on what lies below it.
class wxDatePickerCtrl;

namespace kestal {

void CloseCalendarOnPick(wxDatePickerCtrl& picker);

}  // namespace kestal
