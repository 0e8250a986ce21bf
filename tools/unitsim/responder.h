#pragma once
// The network side: one non-blocking UDP socket per unit, bound to the unit's loopback address, all
// served by one thread through epoll. Delayed answers wait in a bounded queue ordered by due time.
// SIGTERM and SIGINT end the loop; every SIGUSR1 advances the signal count the units' triggers see;
// SIGUSR2 asks for the counters.
#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <queue>
#include <string>
#include <vector>

#include "simulated_unit.h"

namespace kestal::unitsim {

class Responder {
public:
    Responder(std::vector<UnitConfig> units, int port);
    ~Responder();
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    // Binds every unit's socket. With port 0 the system chooses the port for the first unit and the
    // others are bound to that same port. An error sentence naming the address when one cannot be bound.
    std::string Bind();
    // The port every unit listens on (the chosen one after Bind with port 0).
    int port() const { return port_; }

    // Serves until SIGTERM or SIGINT arrives on `signalFd` (a signalfd for SIGTERM, SIGINT, SIGUSR1,
    // SIGUSR2). `onSignal` is told the new count after every SIGUSR1 has taken effect, `onCounters`
    // the totals at every SIGUSR2.
    void Run(int signalFd, void (*onSignal)(uint64_t count), void (*onCounters)(const UnitCounters&));

    size_t UnitCount() const { return units_.size(); }
    UnitCounters Totals() const;

private:
    struct Pending {
        std::chrono::steady_clock::time_point due;
        uint64_t sequence;
        size_t unit;
        sockaddr_in peer;
        std::string bytes;
        bool operator>(const Pending& o) const { return due != o.due ? due > o.due : sequence > o.sequence; }
    };

    void ReceiveFrom(size_t unit);
    void SendDue(std::chrono::steady_clock::time_point now);
    int MillisecondsToNextDue(std::chrono::steady_clock::time_point now) const;

    int port_;
    std::vector<SimulatedUnit> units_;
    std::vector<int> sockets_;
    int epoll_ = -1;
    uint64_t signals_ = 0;
    uint64_t sequence_ = 0;
    std::priority_queue<Pending, std::vector<Pending>, std::greater<>> pending_;
};

}  // namespace kestal::unitsim
