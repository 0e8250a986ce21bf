#pragma once
// What one poll cost, as the station keeps it in its own database (rrd/\station.rrd) and the status line
// shows it. Plain values: the node list counts them, the store writes them, the window draws them.
#include <cstdint>

namespace kestal {

struct PollStatistics {
    double duration = 0;        // seconds from the poll's start until its readings were stored
    int unitsAsked = 0;         // every unit of the poll (those only probed included)
    int unitsAnswered = 0;
    int unitsSilent = 0;        // answered no request (those only probed included)
    uint64_t requests = 0;      // SNMP requests sent (first tries; probes count)
    uint64_t retries = 0;       // tries sent again after a try's timeout
    uint64_t timeouts = 0;      // requests that ended with their last try's timeout
    int databasesWritten = 0;   // board databases updated (those that could not be written left out)
};

// The last poll the station's database holds: what the status line tells when the station opens.
struct RecordedPoll {
    int64_t time = 0;       // seconds since 1970
    double duration = 0;    // seconds
};

}  // namespace kestal
