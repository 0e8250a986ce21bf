#pragma once
// A UDP socket bound to a loopback address and a free port, for tests that play a unit themselves: a
// unit that never answers, or one that answers by hand. Closed with the object.
#include <string>

namespace kestal::testing {

class LoopbackSocket {
public:
    explicit LoopbackSocket(const std::string& address = "127.0.0.1");
    ~LoopbackSocket();
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    int fd() const { return fd_; }
    int port() const { return port_; }  // 0 when the socket could not be bound
    // "address:port", as a unit's address in the node list.
    std::string Endpoint() const { return address_ + ":" + std::to_string(port_); }

private:
    std::string address_;
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace kestal::testing
