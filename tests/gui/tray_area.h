#pragma once
// A desktop notification area (the `trayer` panel) on the test's display, started by a test as a
// process of its own and stopped when the object goes. It takes the tray selection, so that
// wxTaskBarIcon::IsAvailable() holds while it runs, and embeds the icons programs put into it.
#include <sys/types.h>

#include <wx/gdicmn.h>

#include <chrono>
#include <optional>

namespace kestal::testing {

class TrayArea {
public:
    TrayArea();
    ~TrayArea();
    TrayArea(const TrayArea&) = delete;
    TrayArea& operator=(const TrayArea&) = delete;

    // Waits at most `limit` for the area to take the tray selection; false when it did not (or the
    // program could not be started).
    bool WaitReady(std::chrono::milliseconds limit);

    // Where on screen an icon of process `pid` is shown embedded in a notification area. Nothing when
    // there is none.
    std::optional<wxRect> IconOfProcess(pid_t pid);

private:
    pid_t pid_ = -1;
};

}  // namespace kestal::testing
