#pragma once
// The desktop notification after a poll that raised alarms in the alarm journal (NewAlarms decides,
// by the journal's rules: quiet events and spikes shorter than the persistence are no news). It tells
// how many, and the first of them. A notification replaces the one before it and expires after the desktop's
// usual time. The operator turns it off and on from the menu "Настройки"; the choice is kept in the
// station's options (station.ini) and read at the next start.
#include <wx/string.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "network/station_options.h"
#include "network/new_alarms.h"
#include "network/poll_report.h"

class wxNotificationMessage;

namespace kestal {

class TroubleNotifier {
public:
    // Shows a notification: title and text. The desktop's (wxNotificationMessage) unless a test gives one.
    using Show = std::function<void(const wxString& title, const wxString& text)>;

    // Reads the option from the station's data folder; a bad value in the file is told to the operator
    // and the notifications stay on.
    explicit TroubleNotifier(const std::filesystem::path& dataFolder, Show show = {});
    ~TroubleNotifier();
    TroubleNotifier(const TroubleNotifier&) = delete;
    TroubleNotifier& operator=(const TroubleNotifier&) = delete;

    bool Enabled() const { return enabled_; }
    // Switches the option and writes it; the operator is told when it could not be written.
    void Switch();

    // After every poll, with its report. The news are told when the option is on.
    // `unacknowledged`: the alarm journal's count, told on a line of its own when there are any.
    void AfterPoll(const PollReport& report, int unacknowledged = 0);

    // The notification's text for news (count > 0).
    static std::string Text(const NewTrouble& news);

private:
    std::filesystem::path dataFolder_;
    Show show_;
    bool enabled_ = true;
    std::unique_ptr<wxNotificationMessage> shown_;  // the last desktop notification, to close it
};

}  // namespace kestal
