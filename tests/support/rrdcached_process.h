#pragma once
// A private RRD caching daemon for a test: `rrdcached` in the foreground, listening on a unix socket in
// a temporary folder of its own, with its journal there and its write and flush timers set far off (so
// that updates stay in the daemon until they are flushed). Stopped and reaped when the object goes,
// also when the test fails; it also gets SIGTERM if the test process dies.
#include <sys/types.h>

#include <chrono>
#include <string>

#include "support/temp_folder.h"

namespace kestal::testing {

class RrdCachedProcess {
public:
    explicit RrdCachedProcess(std::chrono::milliseconds startTimeout = std::chrono::seconds(10));
    ~RrdCachedProcess();
    RrdCachedProcess(const RrdCachedProcess&) = delete;
    RrdCachedProcess& operator=(const RrdCachedProcess&) = delete;

    // True once the socket accepts connections.
    bool ready() const { return ready_; }
    // The address to give the station: "unix:<socket path>".
    std::string address() const;
    // Stops the daemon now (SIGTERM, then SIGKILL after a bounded wait). Idempotent.
    void Stop();

private:
    TempFolder folder_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

}  // namespace kestal::testing
