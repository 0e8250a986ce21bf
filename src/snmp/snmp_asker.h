#pragma once
// The way one request reaches a unit. Whoever makes a UnitPoller ask hands it an asker, and the asker
// alone decides how the caller waits for the answer: the blocking exchange holds the calling thread
// until the answer, or the last try's timeout, is in; the asker an SnmpEngine run hands its jobs sets
// the asking job aside and serves the other jobs meanwhile. Either way the request, its tries and the
// finished SnmpRequest it gives back are the same, so what a poller asks and what it makes of the
// answers never depend on the asker.
//
// An asker keeps no state of any unit: the pollers of different units may share one.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestal {

class SnmpRequest;

// What requests cost on the wire: requests sent (their first try), tries sent again after a try's
// timeout, and requests that ended with their last try's timeout.
struct SnmpCounts {
    uint64_t requests = 0;
    uint64_t retries = 0;
    uint64_t timeouts = 0;
    SnmpCounts& operator+=(const SnmpCounts& more) {
        requests += more.requests;
        retries += more.retries;
        timeouts += more.timeouts;
        return *this;
    }
    bool operator==(const SnmpCounts&) const = default;
};

class SnmpAsker {
public:
    virtual ~SnmpAsker() = default;

    // Sends one GET or GETNEXT (`pduType`) of `oids` to the unit at `address` with `community`, each
    // try waiting `timeout`, `retries` more tries, and gives back the finished request (never null).
    // What SnmpRequest refuses without traffic (an address breaking the unit address rule, a text that
    // is not an OID) is refused here the same way.
    virtual std::unique_ptr<SnmpRequest> Ask(const std::vector<std::string>& oids, int pduType,
                                             const std::string& address, const std::string& community,
                                             std::chrono::microseconds timeout, int retries) = 0;
};

// The plain blocking exchange: the request runs alone as an SnmpEngine run of one job on the calling
// thread, which it holds until the answer, or the last try's timeout, is in. It has no state; every
// thread may use the one instance at once.
SnmpAsker& BlockingAsker();

}  // namespace kestal
