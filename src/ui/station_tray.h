#pragma once
// The station in the desktop's notification area, and the tray option of the main window.
//
// The icon (where the desktop has a notification area) stays there for the station's whole run: a left
// click minimises the window (into the tray when the option is on) or brings it back from the task bar
// or the tray; a right click does nothing. Its tooltip tells the time of the last poll and how many
// readings are out of their limits.
//
// The tray option ("Сворачивать в system tray", off at every start, never stored) makes a minimised
// window leave the task bar. The toolkit has no per-window task-bar button here, so the minimised
// window is hidden itself, and the in-tray mark is set; a click on the icon (or a second start of the
// program) shows it again. Without a notification area there is no icon, and only a second start brings
// the hidden window back; the option and its questions are the same.
//
// The tray belongs to the main window, lives as long as it, and removes its icon when it goes.
#include <wx/icon.h>
#include <wx/string.h>

#include <ctime>
#include <memory>
#include <vector>

#include "network/out_of_limits.h"

class wxFrame;
class wxIconizeEvent;
class wxTaskBarIcon;

namespace kestal {

class StationTray {
public:
    // `withIcon`: the desktop offers a notification area (wxTaskBarIcon::IsAvailable()).
    StationTray(wxFrame& frame, const wxIcon& icon, bool withIcon);
    ~StationTray();
    StationTray(const StationTray&) = delete;
    StationTray& operator=(const StationTray&) = delete;

    bool HasIcon() const { return icon_ != nullptr; }
    bool OptionOn() const { return optionOn_; }
    // The window was hidden by a minimise with the option on; polls started meanwhile show no dialog.
    bool InTray() const { return inTray_; }

    // The menu command: asks, and on Yes switches the option.
    void AskToSwitchOption();

    // A click on the icon: minimises a window on screen (hides it, with the option on), brings back a
    // minimised or hidden one.
    void OnIconClick();

    // The tooltip after a poll: its time, the readings out of their limits and the silent units among
    // the rows of the reading grid.
    void ShowPoll(std::time_t when, const std::vector<OutOfLimitRow>& rows);
    // The alarm journal's count of unacknowledged events, on the tooltip's last line (none for 0).
    void ShowAlarms(int unacknowledged);
    const wxString& Tooltip() const { return tooltip_; }

private:
    void OnIconize(wxIconizeEvent& event);

    wxFrame& frame_;
    wxIcon iconImage_;
    std::unique_ptr<wxTaskBarIcon> icon_;
    void SetTooltip();

    std::string pollText_;
    int unacknowledged_ = 0;
    wxString tooltip_;
    bool optionOn_ = false;
    bool inTray_ = false;
};

}  // namespace kestal
