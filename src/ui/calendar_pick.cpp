#include "ui/calendar_pick.h"

// The calendar's header first: the generic picker's header names the calendar class the toolkit uses.
#include <wx/calctrl.h>
#include <wx/combo.h>
#include <wx/datectrl.h>
#include <wx/settings.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include <utility>

namespace kestal {

#ifdef __WXGTK__
namespace {

// The calendar's signals are GTK's: the toolkit does not report a click on the day already selected.
// GTK turns a page by changing the month and then selecting the same day in the new one (so does the
// picker when it shows a date); a day selected without a page turned just before is the operator's pick.
struct PickWatch {
    explicit PickWatch(wxComboCtrl* picker) : combo(picker) {
        closing.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (combo && combo->IsPopupShown()) combo->Dismiss();
        });
    }

    wxWeakRef<wxComboCtrl> combo;
    bool turning = false;
    wxTimer closing;
};

constexpr int kDoubleClickFallbackMs = 400;

void OnMonthChanged(GtkCalendar*, gpointer data) { static_cast<PickWatch*>(data)->turning = true; }

void OnDaySelected(GtkCalendar*, gpointer data) {
    auto* watch = static_cast<PickWatch*>(data);
    if (std::exchange(watch->turning, false) || !watch->combo || !watch->combo->IsPopupShown()) return;
    const int doubleClick = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);
    watch->closing.StartOnce(doubleClick > 0 ? doubleClick : kDoubleClickFallbackMs);
}

void DeleteWatch(gpointer data) { delete static_cast<PickWatch*>(data); }

}  // namespace
#endif

void CloseCalendarOnPick(wxDatePickerCtrl& picker) {
#ifdef __WXGTK__
    wxCalendarCtrl* calendar = picker.GetCalendar();
    wxComboCtrl* combo = nullptr;
    for (wxWindow* child : picker.GetChildren())
        if (auto* found = dynamic_cast<wxComboCtrl*>(child)) combo = found;
    if (!calendar || !combo) return;
    // The watch lives as long as the calendar's widget, whose signals use it.
    auto* watch = new PickWatch(combo);
    GObject* widget = G_OBJECT(calendar->GetHandle());
    g_object_set_data_full(widget, "kestal-pick-watch", watch, &DeleteWatch);
    g_signal_connect_after(widget, "month-changed", G_CALLBACK(OnMonthChanged), watch);
    g_signal_connect_after(widget, "day-selected", G_CALLBACK(OnDaySelected), watch);
#else
    // On Windows and macOS the picker is the system's own, which closes its calendar itself.
    (void)picker;
#endif
}

}  // namespace kestal
