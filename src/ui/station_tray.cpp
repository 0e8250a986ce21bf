#include "ui/station_tray.h"

#include <wx/artprov.h>
#include <wx/frame.h>
#include <wx/taskbar.h>

#include <string>
#include "ui/message_box.h"
#include "ui/wx_text.h"

namespace kestal {

namespace {

constexpr const char* kTrayCaption = "System tray";
constexpr const char* kAskOn = "Сворачивать программу в system tray?";
constexpr const char* kAskOff = "Отменить сворачивание программы в system tray?";

}  // namespace

StationTray::StationTray(wxFrame& frame, const wxIcon& icon, bool withIcon) : frame_(frame), iconImage_(icon) {
    if (!withIcon) return;
    if (!iconImage_.IsOk()) iconImage_ = wxArtProvider::GetIcon(wxART_INFORMATION);
    icon_ = std::make_unique<wxTaskBarIcon>();
    icon_->SetIcon(wxBitmapBundle(iconImage_), tooltip_);
    // A press is what every port of the toolkit reports for a left click; GTK reports no release. A
    // right click asks the icon for its menu, and it has none.
    icon_->Bind(wxEVT_TASKBAR_LEFT_DOWN, [this](wxTaskBarIconEvent&) { OnIconClick(); });
}

StationTray::~StationTray() {
    if (icon_) icon_->RemoveIcon();
}

void StationTray::AskToSwitchOption() {
    if (!AskYesNo(&frame_, optionOn_ ? kAskOff : kAskOn, kTrayCaption)) return;
    optionOn_ = !optionOn_;
    if (optionOn_)
        frame_.Bind(wxEVT_ICONIZE, &StationTray::OnIconize, this);
    else
        frame_.Unbind(wxEVT_ICONIZE, &StationTray::OnIconize, this);
}

void StationTray::OnIconize(wxIconizeEvent& event) {
    // Only the minimise: the restore that follows a click or a second start must leave the window shown.
    if (!event.IsIconized()) return;
    frame_.Hide();
    inTray_ = true;
}

void StationTray::OnIconClick() {
    if (frame_.IsShown() && !frame_.IsIconized()) {
        // With the option on, straight to the tray: the same end as a minimise, without waiting for
        // the window manager to report one.
        if (optionOn_) {
            frame_.Hide();
            inTray_ = true;
        } else {
            frame_.Iconize(true);
        }
        return;
    }
    frame_.Iconize(false);
    frame_.Show(true);
    frame_.Raise();
    inTray_ = false;
}

void StationTray::ShowPoll(std::time_t when, const std::vector<OutOfLimitRow>& rows) {
    int silent = 0;
    for (const OutOfLimitRow& row : rows) silent += row.kind == OutOfLimitRow::Kind::SilentUnit ? 1 : 0;
    std::string text = "Kestal\nПоследний опрос: " + FormatPollTime(when) +
                       "\nПоказаний вне границ: " + std::to_string(rows.size() - silent);
    if (silent > 0) text += "\nБлоков без ответа: " + std::to_string(silent);
    pollText_ = text;
    SetTooltip();
}

void StationTray::ShowAlarms(int unacknowledged) {
    if (unacknowledged == unacknowledged_) return;
    unacknowledged_ = unacknowledged;
    SetTooltip();
}

void StationTray::SetTooltip() {
    std::string text = pollText_.empty() ? std::string("Kestal") : pollText_;
    if (unacknowledged_ > 0) text += "\nНе квитировано тревог: " + std::to_string(unacknowledged_);
    tooltip_ = ToWx(text);
    if (icon_) icon_->SetIcon(wxBitmapBundle(iconImage_), tooltip_);
}

}  // namespace kestal
