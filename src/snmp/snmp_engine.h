#pragma once
// Asks many units at once on one thread without waiting on any of them. Each job (one unit's sequence
// of questions) runs as a fiber and is handed the run's SnmpAsker: a request made through it goes out on
// one of a few sockets the jobs share, and the job is set aside until the answer, or the last try's
// timeout, is in; meanwhile the other jobs go on. One epoll loop serves the sockets (nothing depends on
// FD_SETSIZE), with the timeouts of the tries in a heap.
//
// The bound caps the jobs under way at once, and with it the memory and the sockets in use (one per
// 64 jobs), whatever the number of jobs. A job asks exactly what it would ask on its own, in the same
// order, and gets the same answers, so results do not depend on the bound; jobs put their results at
// their own place. An answer counts only when it carries the request's id and comes from the address
// and port the request went to.
//
// The asker a job is handed belongs to its run: it serves the jobs of that run only, on the run's
// thread, while they run. A job that waits any other way, the blocking exchange included, holds up
// every job of the run.
#include <cstddef>
#include <functional>

#include "snmp/snmp_asker.h"

namespace kestal {

class SnmpEngine {
public:
    // At most `bound` jobs under way at once (at least 1).
    explicit SnmpEngine(int bound);

    // Runs job(i, asker) for every i in [0, count), `asker` the run's own, and returns when all have
    // ended. Jobs start in ascending i. An exception leaving a job is thrown again here once the jobs
    // under way have ended; no further job is started after it. Returns what the run's requests cost
    // on the wire (every try the run sent, every request that timed out).
    SnmpCounts Run(size_t count, const std::function<void(size_t, SnmpAsker&)>& job);

    int Bound() const { return bound_; }

private:
    int bound_;
};

}  // namespace kestal
