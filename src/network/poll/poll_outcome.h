#pragma once
// What one poll found, whole and fixed once the units have been asked: per unit its answer or its
// silence and its boards' readings, and the poll's own figures. NodeList::Poll builds one and hands it,
// read-only, to every PollConsumer in turn; none of them changes it, so that each sees the same poll
// whatever the others did with it.
#include <chrono>
#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "model/unit_boards.h"

namespace kestal {

struct PollOutcome {
    std::time_t time = 0;              // the readings' time stamp (seconds since 1970)
    PollResult readings;               // by unit id, then slot: the units that gave readings
    std::vector<int> silentUnits;      // ids of the units that answered no request of the poll, ascending
    std::set<int> silent;              // the same, to look up
    std::vector<int> probedUnits;      // ids of the units only probed: silent for several polls in a row
    std::vector<int> changedUnits;     // ids of the units whose boards changed (came back, boards found)
    bool treeChanged = false;          // boards appeared: the tree must show them
    std::map<int, int64_t> startTimes;  // the start times read, of the units that answered (by id)

    // What asking cost: the units asked, the SNMP requests, retries and timeouts of the poll.
    int unitsAsked = 0;
    uint64_t requests = 0;
    uint64_t retries = 0;
    uint64_t timeouts = 0;
    // When the poll began, and the time it waited out the second of the last poll's readings (no cost
    // of this poll): the poll's duration counts from the one without the other.
    std::chrono::steady_clock::time_point began;
    std::chrono::steady_clock::duration waited{};

    bool Silent(int id) const { return silent.count(id) > 0; }
    // The unit's readings by slot; null when it gave none (no board polled, or not a unit of the poll).
    const UnitReadings* ReadingsOf(int id) const {
        const auto found = readings.find(id);
        return found == readings.end() ? nullptr : &found->second;
    }
    std::optional<int64_t> StartTime(int id) const {
        const auto found = startTimes.find(id);
        return found == startTimes.end() ? std::nullopt : std::optional<int64_t>(found->second);
    }
};

}  // namespace kestal
