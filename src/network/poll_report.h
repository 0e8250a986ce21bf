#pragma once
// What one poll of the node list gave (NodeList::Poll), as the window and kestal-cli show it.
#include <ctime>
#include <vector>

#include "model/journal_event.h"
#include "model/out_of_limit_row.h"
#include "model/poll_statistics.h"
#include "model/unit_boards.h"
#include "model/write_failures.h"

namespace kestal {

struct PollReport {
    PollResult readings;              // by unit id, then slot: the units that gave readings
    PolledSlots storedBoards;         // by unit id: the slots of the boards whose databases it updated
    std::vector<OutOfLimitRow> outOfLimits;  // the reading grid's rows; empty: "OK!"
    std::time_t time = 0;             // when the poll ended
    bool treeChanged = false;         // boards appeared: the tree must show them
    std::vector<int> changedUnits;    // ids of the units whose boards changed (came back, boards found)
    std::vector<int> silentUnits;     // ids of the units that answered no request of the poll
    WriteFailures writeFailures;      // databases and files this poll could not write
    bool cacheUnreachable = false;    // the RRD caching daemon could not be reached: written directly
    JournalChanges journal;           // the events the poll began and ended in the alarm journal
    PollStatistics statistics;        // what the poll cost, as the station's own database keeps it
    std::vector<int> probedUnits;     // ids of the units only probed: silent for several polls in a row
};

}  // namespace kestal
