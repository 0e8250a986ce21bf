#pragma once
// A private RRD caching daemon for a test: `rrdcached` in the foreground, listening on a unix socket in
// a temporary folder of its own, with its journal there and its write timer set far off (so that
// updates stay in the daemon until they are flushed). Its flush timer, which also writes the journal
// out, is an hour unless given. Stopped and reaped when the object goes, also when the test fails; it
// also gets SIGTERM if the test process dies.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/temp_folder.h"

namespace kestal::testing {

class RrdCachedProcess {
public:
    // Where it listens: a unix socket, or a free TCP port of 127.0.0.1, where it keeps its databases in
    // a base folder of its own (BaseFolder), refuses names outside it and creates the folders names need.
    enum class Listen { UnixSocket, Loopback };

    explicit RrdCachedProcess(std::chrono::seconds flushInterval = std::chrono::hours(2),
                              std::chrono::milliseconds startTimeout = std::chrono::seconds(10),
                              Listen listen = Listen::UnixSocket);
    ~RrdCachedProcess();
    RrdCachedProcess(const RrdCachedProcess&) = delete;
    RrdCachedProcess& operator=(const RrdCachedProcess&) = delete;

    // True once the socket accepts connections.
    bool ready() const { return ready_; }
    // The address to give the station: "unix:<socket path>" or "127.0.0.1:<port>".
    std::string address() const;
    // The daemon's base folder: where it keeps the databases named relative to it.
    std::filesystem::path BaseFolder() const {
        return listen_ == Listen::Loopback ? folder_ / "base" : folder_.path();
    }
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
    bool Accepting() const;

    TempFolder folder_;
    std::chrono::seconds flushInterval_;
    std::chrono::milliseconds startTimeout_;
    Listen listen_;
    int port_ = 0;
    pid_t pid_ = -1;
    bool ready_ = false;
};

}  // namespace kestal::testing
