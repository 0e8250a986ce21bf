/*
 * Turns one poll's event transitions, and alarms the outbox lists as still unacknowledged, into
 * queued messages. The changes are planned first, then reminders, escalations and
 * acknowledgements. Nothing about earlier polls is kept in the planner: what a channel was told is
 * read back from the outbox, so both passes work on the journal they are given. The routes decide
 * who is told and when.
 */
#include "journal/notice_planner.h"

#include "journal/journal_db.h"
#include "journal/notice_outbox.h"

namespace kestal {
namespace {

constexpr int64_t kMinute = 60;
// Acknowledgements are looked for this far back: one made while the station was not polling is still
// told (the queue's key keeps it from being told twice).
constexpr int64_t kAckLookBack = 7 * 86400;

// An exclusion test: a kind added to the enum counts as instant, without an end message, until it
// is named here.
bool Instant(EventKind kind) { return kind != EventKind::OutOfLimits && kind != EventKind::Silent; }

}  // namespace

// These names are matched against a route's `kinds`, so both board events share one; a value
// outside the enum gives an empty name.
std::string NoticeKindName(EventKind kind) {
    switch (kind) {
        case EventKind::OutOfLimits: return "limits";
        case EventKind::Silent: return "silence";
        case EventKind::Restart: return "restart";
        case EventKind::BoardIn:
        case EventKind::BoardOut: return "board";
    }
    return {};
}

// The unit test comes first and holds for flapping events too; a `units` set that is present but
// empty takes no unit.
bool NoticeRoute::Takes(EventKind kind, bool flapping, int unitId) const {
    if (units && !units->count(unitId)) return false;
    if (kinds.empty()) return true;
    return kinds.count(NoticeKindName(kind)) > 0 || (flapping && kinds.count("flapping") > 0);
}

const NoticeRoute* NoticePlanner::RouteOf(const std::string& channel) const {
    for (const NoticeRoute& route : routes_)
        if (route.channel == channel) return &route;
    return nullptr;
}

void NoticePlanner::Plan(JournalDb& journal, const JournalChanges& changes, int64_t now) {
    if (routes_.empty()) return;
    PlanChanges(journal, changes, now);
    PlanReminders(journal, now);
}

void NoticePlanner::PlanChanges(JournalDb& journal, const JournalChanges& changes, int64_t now) {
    NoticeOutbox outbox(journal);
    using Change = EventTransition::Change;
    for (const EventTransition& transition : changes.transitions) {
        // A raised event is told even if marked quiet; one that merely begins is not.
        const bool begins = transition.change == Change::Raised || (transition.change == Change::Begun && !transition.quiet);
        if (begins) {
            for (const NoticeRoute& route : routes_)
                if (route.onBegin && route.Takes(transition.kind, transition.flapping, transition.unitId))
                    outbox.Add(transition.eventId, route.channel, "begin", 0, now + route.delayMinutes * kMinute, now);
            continue;
        }
        // A quiet event that ends was never told of; an instant event has no end to tell.
        if (transition.change != Change::Ended || transition.quiet || Instant(transition.kind)) continue;
        std::set<std::string> told;
        for (const Notice& notice : outbox.OfEvent(transition.eventId)) {
            if (notice.transition != "begin" || notice.state == Notice::State::Dropped) continue;
            // With a 5 minute delay, a beginning at 1000 is due at 1300: an end at 1200 drops it,
            // while an end at 1300 counts it as told, even if still waiting.
            if (notice.state == Notice::State::Waiting && notice.due > now) {
                outbox.Drop(notice.id);  // held back by its delay: a blip tells nothing
                continue;
            }
            told.insert(notice.channel);
        }
        for (const NoticeRoute& route : routes_) {
            const bool endOnly = !route.onBegin && route.onEnd &&
                                 route.Takes(transition.kind, transition.flapping, transition.unitId);
            // A told channel gets its end whatever the route's `onEnd` says; that flag only
            // matters for routes that skip beginnings.
            if (told.count(route.channel) || endOnly) outbox.Add(transition.eventId, route.channel, "end", 0, now, now);
        }
        // A channel no route names any more still gets the end of what it was told.
        for (const std::string& channel : told)
            if (!RouteOf(channel)) outbox.Add(transition.eventId, channel, "end", 0, now, now);
    }
}

void NoticePlanner::PlanReminders(JournalDb& journal, int64_t now) {
    NoticeOutbox outbox(journal);
    for (const NotifiedAlarm& alarm : outbox.NotifiedUnacknowledged()) {
        const NoticeRoute* route = RouteOf(alarm.channel);
        if (!route) continue;
        // Counts from the last sending: with 30 minutes and lastSent 1000, the next is due from
        // 2800. The rising number tells one reminder from the next.
        if (route->repeatMinutes > 0 && alarm.lastSent + route->repeatMinutes * kMinute <= now)
            outbox.Add(alarm.eventId, alarm.channel, "repeat", alarm.repeats + 1, now, now);
        if (!route->escalateTo.empty() && alarm.firstSent + route->escalateAfterMinutes * kMinute <= now)
            outbox.Add(alarm.eventId, route->escalateTo, "escalation", 0, now, now);
    }
    for (const auto& [eventId, channel] : outbox.AcknowledgedSince(now - kAckLookBack)) {
        const NoticeRoute* route = RouteOf(channel);
        if (route && route->onAck) outbox.Add(eventId, channel, "ack", 0, now, now);
    }
}

}  // namespace kestal
