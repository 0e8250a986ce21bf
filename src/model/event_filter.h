#pragma once
// Which events of the alarm journal a query takes, and the column they are sorted by: what the journal
// window, kestal-cli and the journal itself share.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/journal_event.h"

namespace kestal {

// The marks a query may ask for (journal_event.h).
enum class EventMark { Suppressed, Maintenance, Flapping };

// Unset fields take every event.
struct EventFilter {
    bool activeOnly = false;
    bool unacknowledgedOnly = false;   // those that wait for an acknowledgement (quiet ones do not)
    std::optional<EventMark> mark;     // the events with this mark only
    std::vector<int> units;            // the events of these units only (a unit or a group's units)
    std::optional<std::string> unitName;  // the events of units of this name only
    std::optional<EventKind> kind;
    std::optional<int64_t> since;      // events that were active at or after this time
    std::optional<int64_t> until;      // events that began before or at this time
};

enum class EventColumn { Begin, End, Duration, Unit, Slot, Parameter, Worst, Bounds, State, Kind, Marks };

}  // namespace kestal
