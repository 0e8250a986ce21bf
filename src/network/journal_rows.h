#pragma once
// What a query of the alarm journal answers the journal window (StationCore::QueryJournal).
#include <cstdint>
#include <vector>

#include "model/journal_event.h"

namespace kestal {

// The journal window's rows: the ids a query takes, in order, and the events of the first of them,
// so that the first screen is drawn without asking again.
struct JournalRows {
    bool open = false;  // false: the journal could not be opened; no rows
    std::vector<int64_t> ids;
    std::vector<JournalEvent> first;  // the events of the first ids, in the same order
};

}  // namespace kestal
