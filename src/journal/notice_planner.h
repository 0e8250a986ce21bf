#pragma once
// Which messages the journal's event changes make, written to the queue (notice_outbox.h) inside the
// poll's transaction: a route per channel says which events it takes and when.
//
//   - an alarm that begins (not quiet), or a quiet one raised, makes a beginning message on each route
//     that takes it, due after the route's delay; an instant event (a restart, a board) likewise;
//   - an event that ends makes an end message on each channel its beginning was sent to (or is being
//     tried on): every beginning told has its end told. A beginning still held back by its delay is
//     dropped instead, and nothing is told (a blip). Quiet events never told of make nothing;
//   - at every poll, an alarm told and not acknowledged is told again every `repeatMinutes`, and once
//     `escalateAfterMinutes` after it was first told, on the route's `escalateTo` channel; an
//     acknowledgement is told on the channels whose route asks for it.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/journal_event.h"

namespace kestal {

class JournalDb;

struct NoticeRoute {
    std::string channel;
    // The kinds it takes ("silence", "limits", "restart", "board", "flapping"); empty: all. A flapping
    // event is taken by "flapping" and by its own kind.
    std::set<std::string> kinds;
    std::optional<std::set<int>> units;  // the units it takes; none: every unit
    bool onBegin = true;
    bool onEnd = true;
    bool onAck = false;
    int delayMinutes = 0;
    int repeatMinutes = 0;
    std::string escalateTo;
    int escalateAfterMinutes = 0;

    bool Takes(EventKind kind, bool flapping, int unitId) const;
};

// The rule's name of an event kind: "silence", "limits", "restart", "board".
std::string NoticeKindName(EventKind kind);

class NoticePlanner {
public:
    explicit NoticePlanner(std::vector<NoticeRoute> routes) : routes_(std::move(routes)) {}

    bool Empty() const { return routes_.empty(); }
    // Inside the poll's transaction on `journal`: the messages of the poll's changes at `now`, then the
    // reminders, escalations and acknowledgements due.
    void Plan(JournalDb& journal, const JournalChanges& changes, int64_t now);

private:
    const NoticeRoute* RouteOf(const std::string& channel) const;
    void PlanChanges(JournalDb& journal, const JournalChanges& changes, int64_t now);
    void PlanReminders(JournalDb& journal, int64_t now);

    std::vector<NoticeRoute> routes_;
};

}  // namespace kestal
