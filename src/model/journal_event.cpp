/*
 * Derives what is displayed about journal events from their fields: a per-unit summary of the
 * active ones, and the words for kind, state, marks, time and duration. The kind texts and names
 * come from one table, while state and marks are worked out from the event's flags. Nothing here
 * changes an event or keeps state between calls.
 */
#include "model/journal_event.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <utility>

namespace kestal {
namespace {

struct KindWords {
    EventKind kind;
    const char* text;
    const char* name;
};

// A kind without a row here gets an empty text and an empty name from the lookups below.
constexpr std::array<KindWords, 5> kKinds{{
    {EventKind::OutOfLimits, "Вне границ", "limits"},
    {EventKind::Silent, "Нет ответа", "silent"},
    {EventKind::Restart, "Перезапуск", "restart"},
    {EventKind::BoardIn, "Плата установлена", "board-in"},
    {EventKind::BoardOut, "Плата снята", "board-out"},
}};

}  // namespace

// `unacknowledged` is taken as given, not counted from the active events.
AlarmStates CollectAlarmStates(const std::vector<JournalEvent>& activeEvents, int unacknowledged) {
    AlarmStates states;
    states.active = static_cast<int>(activeEvents.size());
    states.unacknowledged = unacknowledged;
    for (const JournalEvent& event : activeEvents) {
        AlarmStates::Unit& unit = states.units[event.unitId];
        // Silence fills only the silent fields and skips the rest, so a unit that is merely silent
        // has no `alarm` set.
        if (event.kind == EventKind::Silent) {
            unit.silentSince = event.begin;
            if (event.quiet && event.suppressedBy != 0) unit.silentThrough = event.suppressedByName;
            continue;
        }
        const AlarmAnswer answer = event.Unanswered()    ? AlarmAnswer::Waiting
                                   : event.Acknowledged() ? AlarmAnswer::Acknowledged
                                                          : AlarmAnswer::Quiet;
        unit.alarm = true;
        // The strongest answer wins, which relies on the order of AlarmAnswer's values: reordering
        // them would change what a unit or board shows.
        unit.answer = std::max(unit.answer, answer);
        // An event without a positive slot counts for the unit but marks no board.
        if (event.slot > 0) {
            // A slot seen first takes this event's answer; std::map gives Quiet, the least, by default.
            AlarmAnswer& board = unit.boards[event.slot];
            board = std::max(board, answer);
        }
    }
    return states;
}

std::string EventKindText(EventKind kind) {
    for (const KindWords& words : kKinds)
        if (words.kind == kind) return words.text;
    return {};
}

// Not interchangeable with the notice routes' names: silence is "silent" here and "silence" there,
// and the two board events stay apart.
std::string EventKindName(EventKind kind) {
    for (const KindWords& words : kKinds)
        if (words.kind == kind) return words.name;
    return {};
}

std::string EventStateText(const JournalEvent& event) {
    // Quiet is tested first, so a quiet event never shows as acknowledged or waiting.
    if (event.quiet) return event.Active() ? "Активно, без квитирования" : "Завершено, без квитирования";
    if (event.Active()) return event.Acknowledged() ? "Активно, квитировано" : "Активно, не квитировано";
    return event.Acknowledged() ? "Завершено, квитировано" : "Завершено, не квитировано";
}

std::string EventMarksText(const JournalEvent& event) {
    std::string text;
    const auto add = [&text](const std::string& mark) { text += (text.empty() ? "" : ", ") + mark; };
    if (event.suppressedBy != 0) add("через " + event.suppressedByName);
    if (event.maintenance) add("обслуживание");
    if (event.flapping) add("неустойчиво");
    return text;
}

std::string JournalTimeText(int64_t when) { return LocalTimeText(when, "%Y-%m-%d %H:%M:%S"); }

std::string DurationText(const JournalEvent& event, int64_t now) {
    // An active event is measured up to `now`; an end before the beginning gives 0. For example,
    // 93784 seconds become "1 д 2:03:04", and under a day the day part is left out.
    const int64_t seconds = std::max<int64_t>(0, event.end.value_or(now) - event.begin);
    const int64_t days = seconds / 86400;
    char text[48];
    std::snprintf(text, sizeof text, "%d:%02d:%02d", static_cast<int>(seconds % 86400 / 3600),
                  static_cast<int>(seconds % 3600 / 60), static_cast<int>(seconds % 60));
    return (days > 0 ? std::to_string(days) + " д " : std::string()) + text;
}

}  // namespace kestal
