#pragma once
// One event of the station's alarm journal: a reading that left its limits, a unit that fell silent, a
// unit that restarted, a board that appeared in a slot or left it. An event has a beginning and, once
// it is over, an end (instant events end where they begin); until the operator acknowledges it, it is
// unacknowledged, also after it is over.
//
// An event may be quiet: it needs no acknowledgement, rings nothing and tells nobody. So is the silence
// of a unit whose upstream (the unit it is reached through) is silent too, suppressed by that upstream,
// and every event that begins while its unit is under maintenance. A quiet event that is still active
// when its reason is gone (the upstream answers, the maintenance ends) is raised: from then on it is
// an alarm as if begun at that moment, unacknowledged. Its marks stay, to tell what it was.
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

    // The marks.
    int suppressedBy = 0;           // the upstream whose silence suppressed it (unit id); 0: none
    std::string suppressedByName;   // that upstream's name
    bool maintenance = false;       // it began under maintenance
    bool flapping = false;          // it stands for a reading or a unit that flapped
    bool quiet = false;             // it needs no acknowledgement now
    std::optional<int64_t> raisedAt;  // when a quiet event became an alarm

    bool Active() const { return !end.has_value(); }
    bool Acknowledged() const { return ackedAt.has_value(); }
    // True when it waits for the operator: not quiet and not acknowledged.
    bool Unanswered() const { return !quiet && !Acknowledged(); }
};

// An event's marks as the journal shows them, joined by ", ": "через X", "обслуживание",
// "неустойчиво"; empty for an event without marks.
std::string EventMarksText(const JournalEvent& event);

// What the tree and the tray show of the journal: the active events by unit and board, and the counts.
// How the active alarms of a unit or a board stand with the operator, the first that holds of: one waits
// for an answer; one was acknowledged; they are all quiet (they need no answer).
enum class AlarmAnswer { Quiet, Acknowledged, Waiting };

struct AlarmStates {
    struct Unit {
        bool alarm = false;       // a reading of one of its boards is out of limits, or it restarted...
        AlarmAnswer answer = AlarmAnswer::Quiet;  // ...and how those stand
        int64_t silentSince = 0;  // 0: it answers
        std::string silentThrough;  // the upstream its silence is suppressed by; empty: none
        std::map<int, AlarmAnswer> boards;  // slots with an active alarm, and how those stand
    };
    std::map<int, Unit> units;
    int active = 0;
    int unacknowledged = 0;  // active or over; quiet events do not count
};
AlarmStates CollectAlarmStates(const std::vector<JournalEvent>& activeEvents, int unacknowledged);

// One change a poll made to an event that a person may be told of: it began (an instant event too),
// ended, or was raised (a quiet event became an alarm).
struct EventTransition {
    enum class Change { Begun, Ended, Raised };
    Change change = Change::Begun;
    int64_t eventId = 0;
    EventKind kind = EventKind::OutOfLimits;
    int unitId = 0;
    int slot = 0;           // a reading's or a board's
    int param = -1;         // a reading's
    bool quiet = false;     // quiet when it changed: nobody is told of its beginning
    bool flapping = false;
};

// What one poll wrote to the journal.
struct JournalChanges {
    int64_t time = 0;  // the poll's
    int begun = 0;  // events this poll began (instant ones included)
    int ended = 0;
    int raised = 0;  // alarms this poll made wait for the operator: begun not quiet, or raised
    std::vector<EventTransition> transitions;  // in the order they were made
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
