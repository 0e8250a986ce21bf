#pragma once
// One event of the station's alarm journal: a reading that left its limits, a unit that fell silent, a
// unit that restarted, a board that appeared in a slot or left it. An event has a beginning and, once
// it is over, an end (instant events end where they begin); until the operator acknowledges it, it is
// unacknowledged, also after it is over.
#include <cstdint>
#include <map>
#include <vector>
#include <optional>
#include <string>

#include "platform/local_time.h"
#include "model/limit_rules.h"

namespace kestal {

enum class EventKind { OutOfLimits = 0, Silent = 1, Restart = 2, BoardIn = 3, BoardOut = 4 };

struct JournalEvent {
    int64_t id = 0;
    EventKind kind = EventKind::OutOfLimits;
    int unitId = 0;
    std::string unitName;
    int slot = 0;             // 0 for a unit's own event (silence, restart)
    std::string board;        // the board's name, for a board's event
    std::string parameter;    // the parameter's label, for a reading's event
    int param = -1;           // its position in the board type's parameters; -1 for other events
    int64_t begin = 0;        // seconds since 1970
    std::optional<int64_t> end;  // none while the event is active
    std::optional<double> worst;  // the reading farthest out of its limits, for a reading's event
    LimitPair limits{0, 0};   // the limits in force when it began
    std::optional<int64_t> ackedAt;
    std::string ackedBy;      // the operator's login name

    bool Active() const { return !end.has_value(); }
    bool Acknowledged() const { return ackedAt.has_value(); }
};

// What the tree and the tray show of the journal: the active events by unit and board, and the counts.
struct AlarmStates {
    struct Unit {
        bool alarm = false;           // a reading of one of its boards is out of limits, or it restarted...
        bool unacknowledged = false;  // ...and one of those is not acknowledged
        int64_t silentSince = 0;      // 0: it answers
        std::map<int, bool> boards;   // slots with an active alarm: true while one is unacknowledged
    };
    std::map<int, Unit> units;
    int active = 0;
    int unacknowledged = 0;  // active or over
};
AlarmStates CollectAlarmStates(const std::vector<JournalEvent>& activeEvents, int unacknowledged);

// What one poll wrote to the journal.
struct JournalChanges {
    int begun = 0;  // events this poll began (instant ones included)
    int ended = 0;
    bool written = true;  // false: the journal could not take the poll's events
};

// The kind as the journal window shows it ("Вне границ", "Нет ответа", ...).
std::string EventKindText(EventKind kind);
// The kind as kestal-cli prints it: "limits", "silent", "restart", "board-in", "board-out".
std::string EventKindName(EventKind kind);
// The state as the journal window shows it: active or over, acknowledged or not.
std::string EventStateText(const JournalEvent& event);
// A time as the journal shows it: local "YYYY-MM-DD HH:MM:SS".
std::string JournalTimeText(int64_t when);
// How long an event lasted (until `now` while active): "H:MM:SS", with "N д " before it from a day on.
std::string DurationText(const JournalEvent& event, int64_t now);

}  // namespace kestal
