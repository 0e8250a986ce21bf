/*
 * Runs the simulated units' network traffic on one thread. Bind opens a socket per unit and
 * registers it with epoll under the unit's index, so that units_ and sockets_ run in parallel; it
 * has to succeed before Run is called. Run then waits for signals, datagrams or the next due
 * answer, and handles them in that order. ReceiveFrom hands a datagram to its unit and sends the
 * answer at once or queues it in pending_, which SendDue empties as the answers fall due.
 */
#include "responder.h"

#include <arpa/inet.h>
#include <sys/epoll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace kestal::unitsim {
namespace {

// Marks the signal descriptor in the epoll data, where the sockets carry their unit index.
constexpr uint32_t kSignalTag = UINT32_MAX;
constexpr int kMaxEvents = 256;
// Keeps one busy unit from holding up the others. Epoll is level-triggered here, so datagrams left
// in the socket are reported again by the next wait.
constexpr int kBurstPerSocket = 64;
constexpr size_t kMaxPending = 100000;

}  // namespace

Responder::Responder(std::vector<UnitConfig> units, int port) : port_(port) {
    // One start time is shared by the units, however long their construction takes.
    auto start = std::chrono::steady_clock::now();
    units_.reserve(units.size());
    for (UnitConfig& u : units) units_.emplace_back(std::move(u), start);
}

Responder::~Responder() {
    for (int fd : sockets_) ::close(fd);
    if (epoll_ >= 0) ::close(epoll_);
}

std::string Responder::Bind() {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    if (epoll_ < 0) return std::string("epoll: ") + std::strerror(errno);
    bool systemPort = false;
    for (size_t i = 0; i < units_.size(); ++i) {
        const std::string& address = units_[i].config().address;
        int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) return "socket for " + address + ": " + std::strerror(errno);
        // Recorded before bind is tried, so that the destructor closes the socket on the error
        // returns as well.
        sockets_.push_back(fd);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(static_cast<uint16_t>(port_));
        ::inet_pton(AF_INET, address.c_str(), &local.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            const std::string reason = std::strerror(errno);
            std::string error = "cannot bind " + address + ":" + std::to_string(port_);
            if (systemPort) error += " (the port the system chose for " + units_[0].config().address + ")";
            return error + ": " + reason;
        }
        // True for the first unit at most: once port_ holds the chosen port, the remaining units
        // bind to that number.
        if (port_ == 0) {
            // Port 0: the system picks one for the first address; every other unit must get the same.
            socklen_t length = sizeof local;
            if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0)
                return "getsockname for " + address + ": " + std::strerror(errno);
            port_ = ntohs(local.sin_port);
            systemPort = true;
        }
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u32 = static_cast<uint32_t>(i);
        if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) != 0) return std::string("epoll: ") + std::strerror(errno);
    }
    return {};
}

UnitCounters Responder::Totals() const {
    UnitCounters total;
    for (const SimulatedUnit& a : units_) {
        total.requests += a.counters().requests;
        total.answers += a.counters().answers;
        total.ignored += a.counters().ignored;
    }
    return total;
}

void Responder::ReceiveFrom(size_t unit) {
    // Large enough for the biggest UDP datagram. Being static, it is shared by the units, which
    // works because one thread receives and Handle is done with a datagram before the next is
    // read.
    static unsigned char buffer[65536];
    for (int n = 0; n < kBurstPerSocket; ++n) {
        sockaddr_in peer{};
        socklen_t peerLength = sizeof peer;
        ssize_t got = ::recvfrom(sockets_[unit], buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&peer),
                                 &peerLength);
        if (got < 0) return;  // EAGAIN: drained; anything else: nothing to answer
        auto now = std::chrono::steady_clock::now();
        std::optional<Answer> answer = units_[unit].Handle(buffer, static_cast<size_t>(got), signals_, now);
        if (!answer) continue;
        if (answer->delayMs > 0) {
            // The delay counts from the arrival of the request. With the queue full the answer is
            // dropped; the sequence number keeps answers with equal due times in order of arrival.
            if (pending_.size() < kMaxPending)
                pending_.push(Pending{now + std::chrono::milliseconds(answer->delayMs), sequence_++, unit, peer,
                                      std::move(answer->bytes)});
            continue;
        }
        ::sendto(sockets_[unit], answer->bytes.data(), answer->bytes.size(), 0,
                 reinterpret_cast<sockaddr*>(&peer), sizeof peer);
    }
}

void Responder::SendDue(std::chrono::steady_clock::time_point now) {
    while (!pending_.empty() && pending_.top().due <= now) {
        // The reference points into the queue, so the pop has to come after the send.
        const Pending& p = pending_.top();
        ::sendto(sockets_[p.unit], p.bytes.data(), p.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&p.peer),
                 sizeof p.peer);
        pending_.pop();
    }
}

int Responder::MillisecondsToNextDue(std::chrono::steady_clock::time_point now) const {
    // Without a queued answer -1 lets epoll_wait sleep until a descriptor is ready. Rounding up
    // avoids waking early and spinning: 0.3 ms left becomes 1, while an overdue answer gives 0.
    if (pending_.empty()) return -1;
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(pending_.top().due - now).count();
    return wait < 0 ? 0 : static_cast<int>(wait);
}

void Responder::Run(int signalFd, void (*onSignal)(uint64_t count), void (*onCounters)(const UnitCounters&)) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u32 = kSignalTag;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, signalFd, &ev);

    epoll_event events[kMaxEvents];
    while (true) {
        int n = ::epoll_wait(epoll_, events, kMaxEvents, MillisecondsToNextDue(std::chrono::steady_clock::now()));
        // After EINTR n is -1, so both loops below are skipped and only the due answers are sent.
        if (n < 0 && errno != EINTR) return;
        // Signals first: a SIGUSR1 sent before a request must take effect before that request is answered.
        for (int i = 0; i < n; ++i) {
            if (events[i].data.u32 != kSignalTag) continue;
            signalfd_siginfo info;
            // Reads until the non-blocking descriptor is empty. Standard signals do not queue: two
            // SIGUSR1 sent before a read count as one, so a sender should await the announcement
            // before sending the next.
            while (::read(signalFd, &info, sizeof info) == sizeof info) {
                if (info.ssi_signo == SIGUSR1) {
                    ++signals_;
                    onSignal(signals_);
                } else if (info.ssi_signo == SIGUSR2) {
                    onCounters(Totals());
                } else {
                    // SIGTERM or SIGINT: leaves at once, and answers still queued are not sent.
                    return;
                }
            }
        }
        for (int i = 0; i < n; ++i)
            if (events[i].data.u32 != kSignalTag) ReceiveFrom(events[i].data.u32);
        SendDue(std::chrono::steady_clock::now());
    }
}

}  // namespace kestal::unitsim
