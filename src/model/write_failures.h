#pragma once
// What the store could not write during an operation (a database not created or not updated, a
// board record or limit file not written): counted, with the first failure's words for the operator.
// Every failure is also in the diagnostic log.
#include <string>

namespace kestal {

struct WriteFailures {
    int count = 0;
    std::string first;  // e.g. "/st/rrd/u/3.rrd: No space left on device"

    void Add(const std::string& what) {
        if (count++ == 0) first = what;
    }
    void Add(const WriteFailures& more) {
        if (more.count == 0) return;
        if (count == 0) first = more.first;
        count += more.count;
    }
};

}  // namespace kestal
