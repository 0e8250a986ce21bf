#pragma once
// A private RRD caching daemon for a test: `rrdcached` in the foreground, listening on a unix socket in
// a temporary folder of its own, with its journal there and its write timer set far off (so that
// updates stay in the daemon until they are flushed). Its flush timer, which also writes the journal
// out, is an hour unless given. Stopped and reaped when the object goes, also when the test fails; it
// also gets SIGTERM if the test process dies.
#include <sys/types.h>

#include <chrono>
#include <string>

#include "support/temp_folder.h"

namespace kestal::testing {

class RrdCachedProcess {
public:
    explicit RrdCachedProcess(std::chrono::seconds flushInterval = std::chrono::hours(2),
                              std::chrono::milliseconds startTimeout = std::chrono::seconds(10));
    ~RrdCachedProcess();
    RrdCachedProcess(const RrdCachedProcess&) = delete;
    RrdCachedProcess& operator=(const RrdCachedProcess&) = delete;

    // True once the socket accepts connections.
    bool ready() const { return ready_; }
    // The address to give the station: "unix:<socket path>".
    std::string address() const;
    // Stops the daemon now (SIGTERM, then SIGKILL after a bounded wait). Idempotent.
    void Stop();
    // Kills the daemon as a crash would (SIGKILL): its journal stays for the next start.
    void Kill();
    // Starts it again on the same socket, journal and base folder; true once it accepts connections.
    bool Start();
    // The text of its journal files, as far as it has written them.
    std::string JournalText() const;

private:
    void Reap(std::chrono::milliseconds wait);

    TempFolder folder_;
    std::chrono::seconds flushInterval_;
    std::chrono::milliseconds startTimeout_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

}  // namespace kestal::testing
