#pragma once
// A caching daemon that has gone away, as a client meets it: a unix socket in a temporary folder that
// accepts every connection and closes it at once, so that the client's next write finds the other end
// gone. Served on a thread of its own until the object goes (the thread gives up by itself after
// `lifetime`, so a test that hangs cannot keep it alive).
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "support/temp_folder.h"

namespace kestal::testing {

class ClosingUnixSocket {
public:
    explicit ClosingUnixSocket(std::chrono::milliseconds lifetime = std::chrono::seconds(120));
    ~ClosingUnixSocket();
    ClosingUnixSocket(const ClosingUnixSocket&) = delete;
    ClosingUnixSocket& operator=(const ClosingUnixSocket&) = delete;

    // True once the socket listens.
    bool ready() const { return fd_ >= 0; }
    // The address to give the station: "unix:<socket path>".
    std::string address() const;
    // The connections accepted (and closed) so far.
    int accepted() const { return accepted_; }

private:
    void Serve(std::chrono::milliseconds lifetime);

    TempFolder folder_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::thread thread_;
};

}  // namespace kestal::testing
