/*
 * Takes pending stop signals with sigtimedwait and remembers that one came. Asking and waiting
 * share one loop: asking is a wait whose deadline is now. Once a signal is taken, later calls
 * return true at once.
 */
#include "cli/stop_signals.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace kestal {

StopSignals::StopSignals() {
    sigemptyset(&signals_);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&signals_, signal);
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
}

bool StopSignals::Asked() { return WaitUntil(std::chrono::steady_clock::now()); }

bool StopSignals::WaitUntil(std::chrono::steady_clock::time_point deadline) {
    using Duration = std::chrono::steady_clock::duration;
    while (!asked_) {
        // Kept from going negative, which sigtimedwait refuses; a zero wait still takes a signal
        // already pending.
        const Duration left = std::max(deadline - std::chrono::steady_clock::now(), Duration::zero());
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        const auto rest = std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds);
        const timespec wait{static_cast<std::time_t>(seconds.count()), static_cast<long>(rest.count())};
        // EINTR or an early timeout goes round again with the time left worked out anew.
        if (::sigtimedwait(&signals_, nullptr, &wait) > 0) {
            asked_ = true;
        } else if (errno != EINTR && left == Duration::zero()) {
            break;  // the deadline has passed without one
        }
    }
    return asked_;
}

}  // namespace kestal
