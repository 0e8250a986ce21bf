#pragma once
// Simulated units for a test: UnitSimProcess starts build/bin/unitsim with a configuration text (see
// tools/unitsim/README.md for the format), waits for its ready line, and stops and reaps it when it goes
// out of scope, also when the test fails. If the test process dies, the kernel stops unitsim too.
//
// Parallel tests must not share addresses: LoopbackAddress gives each test process its own block of up
// to 1000 loopback addresses (derived from the process id; every test runs in its own process). Ports
// come from the system: unitsim is started on port 0 and reports the port it was given.
#include <sys/types.h>

#include <chrono>
#include <string>

namespace kestal::testing {

// The index-th address (0 to 999) of this process's block, "127.A.B.C" with A >= 16 (never 127.0.0.x).
std::string LoopbackAddress(int index = 0);

class UnitSimProcess {
public:
    // Starts unitsim serving `config` on `port` (all units share it; 0: one the system chooses). Waits
    // at most `startTimeout` for the lines "unitsim port P" and "unitsim ready N units". Check ready()
    // (and error()) before using it.
    explicit UnitSimProcess(const std::string& config, int port = 0,
                            std::chrono::milliseconds startTimeout = std::chrono::seconds(10));
    ~UnitSimProcess();
    UnitSimProcess(const UnitSimProcess&) = delete;
    UnitSimProcess& operator=(const UnitSimProcess&) = delete;

    bool ready() const { return ready_; }
    // Why it is not ready: unitsim's own error output (configuration or bind error) or a timeout.
    const std::string& error() const { return error_; }
    // The port every unit listens on, as unitsim reported it once ready.
    int port() const { return port_; }
    pid_t pid() const { return pid_; }

    // Sends SIGUSR1 (boards with "appear SLOT = signal K", units with "silent = ... signal K") and waits
    // at most `timeout` until unitsim confirms that it took effect. False when no confirmation came.
    bool Signal(std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // Asks for unitsim's counters (SIGUSR2): "R requests, A answers, I ignored" so far, or "" when no
    // answer came within `timeout`.
    std::string Counters(std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // Stops unitsim now (SIGTERM, then SIGKILL after a bounded wait) and returns what it wrote to its
    // error output, e.g. "unitsim stopped: R requests, A answers, I ignored". Idempotent.
    std::string Stop();

private:
    // Reads stdout until a line beginning with `prefix`; gives back the rest of that line.
    bool WaitForLine(const std::string& prefix, std::chrono::milliseconds timeout, std::string* rest = nullptr);
    std::string ErrorOutput() const;

    int port_ = 0;
    pid_t pid_ = -1;
    int stdoutFd_ = -1;
    bool ready_ = false;
    int signals_ = 0;
    std::string error_;
    std::string pending_;  // stdout text not yet split into lines
    std::string configPath_;
    std::string stderrPath_;
    std::string stopOutput_;
};

}  // namespace kestal::testing
