/*
 * Listens on a unix socket and lets a thread close each connection it accepts. The constructor
 * sets `fd_` before it starts the thread, and the destructor joins the thread before it closes
 * `fd_`, so the thread never works on a closed descriptor. The stop flag and the count are atomic
 * because two threads use them.
 */
#include "support/closing_unix_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace kestal::testing {

ClosingUnixSocket::ClosingUnixSocket(std::chrono::milliseconds lifetime) {
    const std::string path = (folder_ / "sock").string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path that does not fit with its final null would be cut short, so the object stays not
    // ready.
    if (path.size() >= sizeof address.sun_path) return;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
    thread_ = std::thread([this, lifetime] { Serve(lifetime); });
}

ClosingUnixSocket::~ClosingUnixSocket() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
}

std::string ClosingUnixSocket::address() const { return "unix:" + (folder_ / "sock").string(); }

void ClosingUnixSocket::Serve(std::chrono::milliseconds lifetime) {
    const auto deadline = std::chrono::steady_clock::now() + lifetime;
    while (!stop_ && std::chrono::steady_clock::now() < deadline) {
        pollfd waiting{fd_, POLLIN, 0};
        // The 20 ms limit lets the loop notice `stop_` soon even when no client connects.
        if (::poll(&waiting, 1, 20) <= 0) continue;
        const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        ::close(connection);
        ++accepted_;
    }
}

}  // namespace kestal::testing
