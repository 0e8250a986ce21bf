#pragma once
// The requests to end a command of kestal-cli that polls: SIGTERM (the system, a service manager, a
// timeout), SIGINT (Ctrl+C) and SIGHUP (the terminal closed, the remote session dropped). They are
// blocked from the start of the command in every thread it has, so that none ends the process or
// breaks a call of the poll under way: each stays pending until the command looks for it between its
// polls, and the poll that was under way is stored whole before the command ends. They stay blocked
// until the process ends; a signal unblocked while pending would end it at once.
#include <signal.h>

#include <chrono>

namespace kestal {

class StopSignals {
public:
    // Blocks the three signals; made before the command starts any thread, which inherits the block.
    StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // True once one of them has been sent to the process.
    bool Asked();
    // Waits at most until `deadline` for one of them; true when one came (now or before).
    bool WaitUntil(std::chrono::steady_clock::time_point deadline);

private:
    sigset_t signals_;
    bool asked_ = false;
};

}  // namespace kestal
