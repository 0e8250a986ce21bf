#pragma once
// Asks many units at once on one thread without waiting on any of them. Each job (one unit's sequence
// of questions) runs as a fiber; a request made inside a job with AskUnit goes out on one of a few
// sockets the jobs share, and the job is set aside until the answer, or the last try's timeout, is in;
// meanwhile the other jobs go on. One epoll loop serves the sockets (nothing depends on FD_SETSIZE),
// with the timeouts of the tries in a heap.
//
// The bound caps the jobs under way at once, and with it the memory and the sockets in use (one per
// 64 jobs), whatever the number of jobs. A job asks exactly what it would ask on its own, in the same
// order, and gets the same answers, so results do not depend on the bound; jobs put their results at
// their own place. An answer counts only when it carries the request's id and comes from the address
// and port the request went to.
//
// Outside a job, AskUnit is the plain blocking SnmpRequest.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestal {

class SnmpRequest;

class SnmpEngine {
public:
    // At most `bound` jobs under way at once (at least 1).
    explicit SnmpEngine(int bound);

    // Runs job(i) for every i in [0, count) and returns when all have ended. Jobs start in ascending i.
    // An exception leaving a job is thrown again here once the jobs under way have ended; no further
    // job is started after it.
    void Run(size_t count, const std::function<void(size_t)>& job);

    int Bound() const { return bound_; }

private:
    int bound_;
};

// One request to a unit (see SnmpRequest): inside a job of SnmpEngine::Run, sent without blocking the
// thread; anywhere else, the blocking exchange.
std::unique_ptr<SnmpRequest> AskUnit(const std::vector<std::string>& oids, int pduType,
                                     const std::string& address, const std::string& community,
                                     std::chrono::microseconds timeout, int retries);

}  // namespace kestal
