#include "ui/responsive_run.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <atomic>
#include <exception>
#include <thread>

namespace kestal {

namespace {

// How often the waiting loop looks whether the work has ended.
constexpr int kCheckMilliseconds = 20;

int runningWork = 0;

}  // namespace

void RunResponsively(const std::function<void()>& work, wxWindow* keepEnabled) {
    wxWindowDisabler disabler(keepEnabled);

    std::atomic<bool> done{false};
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        wxWakeUpIdle();
    });
    // Counted only once the worker exists: a thread that cannot be started throws above and must not
    // leave the window refusing to close and the timer dropping its ticks for good.
    ++runningWork;

    // The loop ends only while it is the innermost one: a message box that the work asked for is
    // answered (and its own loop left) before the work can end.
    wxGUIEventLoop loop;
    wxTimer check;
    check.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (done && wxEventLoopBase::GetActive() == &loop) loop.ScheduleExit();
    });
    check.Start(kCheckMilliseconds);
    loop.Run();
    check.Stop();

    worker.join();
    --runningWork;
    if (failure) std::rethrow_exception(failure);
}

bool WorkRunning() { return runningWork > 0; }

}  // namespace kestal
