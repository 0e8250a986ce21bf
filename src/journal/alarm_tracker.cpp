/*
 * Turns the polls of the station into journal events: silences, restarts, changed boards and
 * readings out of limits. Record judges one poll inside one journal transaction: units first, then
 * readings, then the events that began quietly. Between polls three maps hold the state of the
 * readings, the units and the active quiet events. The journal outranks these maps: they are
 * filled from its active events at the start and again after a failed commit. Events begin through
 * AddEvent and end through EndEvent, which keep the counts, the transitions and the quiet map in
 * step.
 */
#include "journal/alarm_tracker.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "journal/restart_rule.h"

namespace kestal {
namespace {

using boost::log::trivial::warning;

constexpr int kSilenceParam = -1;  // the param of a QuietEvent that is a unit's silence

// How far a reading lies outside its limits; 0 inside them.
double Distance(const LimitPair& limits, double value) {
    if (value < limits.first) return limits.first - value;
    if (value > limits.second) return value - limits.second;
    return 0;
}

const ObservedUnit* FindObserved(const PollObservation& poll, int id) {
    // The binary search needs the poll's units in ascending order of id; in another order it could
    // miss a unit, and its quiet events would be left as they are.
    const auto found = std::lower_bound(poll.units.begin(), poll.units.end(), id,
                                        [](const ObservedUnit& unit, int key) { return unit.id < key; });
    return found != poll.units.end() && found->id == id ? &*found : nullptr;
}

}  // namespace

size_t AlarmTracker::ReadingKeyHash::operator()(const ReadingKey& key) const {
    const auto [unit, slot, param] = key;
    // Unit 3, slot 2, param 5 gives 3145728 ^ 512 ^ 5 = 3146245. Keys that collide only cost time,
    // since the map compares the whole key.
    return std::hash<int64_t>()((int64_t{unit} << 20) ^ (int64_t{slot} << 8) ^ param);
}

AlarmTracker::AlarmTracker(JournalDb& journal, AlarmSettings settings)
    : journal_(journal), settings_(std::move(settings)) {
    // Alarms still open in the journal are taken up again, so the first poll goes on with them and
    // does not begin them twice.
    LoadActive();
}

void AlarmTracker::LoadActive() {
    // Cleared first because a failed commit calls this too, when the maps hold events and runs of
    // the lost poll.
    readings_.clear();
    units_.clear();
    quiet_.clear();
    for (const JournalEvent& event : journal_.ActiveEvents()) {
        ReadingKey key{event.unitId, 0, kSilenceParam};
        if (event.kind == EventKind::Silent) {
            UnitState& state = units_[event.unitId];
            state.silence = event.id;
            // Its history went with the process that saw it: it flaps until it has held a state.
            state.flapping = event.flapping;
        } else if (event.kind == EventKind::OutOfLimits) {
            key = {event.unitId, event.slot, event.param};
            ReadingState& state = readings_[key];
            state.eventId = event.id;
            // With the worst value carried over, only a reading further out replaces it in the
            // journal.
            state.worst = event.worst;
            state.flapping = event.flapping;
        } else {
            continue;
        }
        if (event.quiet) quiet_[event.id] = QuietEvent{event.unitId, key, event.suppressedBy, event.flapping};
    }
}

JournalChanges AlarmTracker::Record(const PollObservation& poll) {
    JournalChanges changes;
    changes.time = poll.time;
    // The poll is not judged at all without a transaction, so the maps go on matching what the
    // journal holds.
    if (!journal_.IsOpen() || !journal_.Begin()) {
        changes.written = false;
        return changes;
    }
    journal_.AddPoll(poll.time);
    // Units go before readings: a changed board ends the alarms of its slot here, so the new
    // board's readings are not counted into the old one's runs.
    for (const ObservedUnit& unit : poll.units) JudgeUnit(unit, poll.time, changes);
    for (const ObservedReading& reading : poll.readings) Judge(reading, poll.time, changes);
    // Comes after the judging, so that a quiet event that ended in this poll has left the map and
    // is not raised any more.
    RaiseQuietEvents(poll, changes);
    // Runs inside the transaction: what it writes to this journal is kept or lost together with
    // the poll's events.
    if (beforeCommit_) beforeCommit_(changes);
    if (!journal_.Commit()) {
        DIAG_LOG(log_, warning) << "The alarm journal could not take the poll's events: " << journal_.LastError();
        // What the journal holds is what counts: the runs start again from its active events.
        LoadActive();
        // The counts and transitions tell of events from the failed transaction, so they are not
        // handed to the caller.
        changes = JournalChanges{};
        changes.written = false;
    }
    return changes;
}

bool AlarmTracker::QuietSilence(int unitId) const {
    const auto found = units_.find(unitId);
    // An id of 0 means that no event is active. find, unlike operator[], makes no entry for a unit
    // not seen yet.
    return found != units_.end() && found->second.silence != 0 && quiet_.count(found->second.silence) > 0;
}

bool AlarmTracker::QuietReading(int unitId, int slot, int param) const {
    const auto found = readings_.find({unitId, slot, param});
    return found != readings_.end() && found->second.eventId != 0 && quiet_.count(found->second.eventId) > 0;
}

int64_t AlarmTracker::AddEvent(JournalEvent event, ReadingKey key, JournalChanges& changes) {
    // Maintenance or a suppressing unit makes the event quiet: it counts as begun but not as
    // raised, and RaiseQuietEvents may raise it later.
    event.quiet = event.maintenance || event.suppressedBy != 0;
    const int64_t id = journal_.Add(event);
    ++changes.begun;
    if (!event.quiet)
        ++changes.raised;
    else if (event.Active() && id != 0)
        quiet_[id] = QuietEvent{event.unitId, key, event.suppressedBy, event.flapping};
    // An event that got no id is counted, but has no transition and is not watched as quiet.
    if (id != 0)
        changes.transitions.push_back(EventTransition{EventTransition::Change::Begun, id, event.kind, event.unitId,
                                                      event.slot, event.param, event.quiet, event.flapping});
    return id;
}

void AlarmTracker::EndEvent(int64_t id, int64_t end, EventKind kind, ReadingKey key, bool flapping,
                            JournalChanges& changes) {
    journal_.End(id, end);
    // An event still in the map ends quietly; one raised earlier has left it and ends as a normal
    // one. Without the erase, RaiseQuietEvents could raise an event that is over.
    const bool quiet = quiet_.erase(id) > 0;
    ++changes.ended;
    const auto [unit, slot, param] = key;
    changes.transitions.push_back(
        EventTransition{EventTransition::Change::Ended, id, kind, unit, slot, param, quiet, flapping});
}

void AlarmTracker::RaiseQuietEvents(const PollObservation& poll, JournalChanges& changes) {
    // The loop head does not advance: each path either steps on itself or takes the iterator that
    // erase returns.
    for (auto it = quiet_.begin(); it != quiet_.end();) {
        QuietEvent& quiet = it->second;
        const ObservedUnit* unit = FindObserved(poll, quiet.unitId);
        // A unit the poll did not see (it left the list) keeps what it had.
        if (!unit) {
            ++it;
            continue;
        }
        const bool silence = std::get<2>(quiet.reading) == kSilenceParam;
        // Suppression covers only a silence, and only while the unit is silent; a flapping unit
        // that answers in this poll has none. A quiet reading alarm therefore rests on maintenance
        // alone.
        const int suppressor = silence && unit->silent ? unit->suppressedBy : 0;
        if (unit->maintenance || suppressor != 0) {
            // The silence stays quiet but for another reason, as when maintenance ends while the
            // unit's upstream is out; the journal then gets the unit that suppresses it now.
            if (suppressor != 0 && suppressor != quiet.suppressedBy) {
                journal_.SetSuppressedBy(it->first, suppressor, unit->suppressedByName ? *unit->suppressedByName : "");
                quiet.suppressedBy = suppressor;
            }
            ++it;
            continue;
        }
        journal_.Raise(it->first, poll.time);
        ++changes.raised;
        const auto [unitId, slot, param] = quiet.reading;
        changes.transitions.push_back(EventTransition{EventTransition::Change::Raised, it->first,
                                                      silence ? EventKind::Silent : EventKind::OutOfLimits, unitId,
                                                      slot, param, false, quiet.flapping});
        // Out of the map, the event cannot be raised a second time.
        it = quiet_.erase(it);
    }
}

void AlarmTracker::JudgeUnit(const ObservedUnit& unit, int64_t time, JournalChanges& changes) {
    UnitState& state = units_[unit.id];
    JudgeSilence(unit, state, time, changes);
    // A silent unit tells nothing of its start or boards. The last known ones are kept, so a
    // restart or a swap during the silence shows once it answers.
    if (unit.silent) return;
    if (unit.startTime > 0) {
        // The first start time seen has nothing to be compared with and is only remembered.
        if (state.startTime > 0 && Restarted(state.startTime, unit.startTime))
            AddInstant(unit, EventKind::Restart, 0, {}, time, changes);
        state.startTime = unit.startTime;
    }
    // A unit that gave no readings (nothing polled, no board known yet) tells nothing of its slots.
    if (!unit.boardsSeen) return;
    // Boards are unset until a unit first shows them, so the first set is taken as it is, without
    // an event for each board.
    if (state.boards) {
        // This pass finds new and swapped boards, the next one those that are gone. If slot 3
        // changes from A to B, the journal gets A out, then B in.
        for (const auto& [slot, name] : unit.boards) {
            const auto before = state.boards->find(slot);
            if (before != state.boards->end() && before->second == name) continue;
            if (before != state.boards->end()) {
                // The old board's alarms end before its removal is recorded, and its runs are
                // dropped, so the new board starts clean.
                EndBoardAlarms(unit.id, slot, time, changes);
                AddInstant(unit, EventKind::BoardOut, slot, before->second, time, changes);
            }
            AddInstant(unit, EventKind::BoardIn, slot, name, time, changes);
        }
        for (const auto& [slot, name] : *state.boards) {
            if (unit.boards.count(slot)) continue;
            EndBoardAlarms(unit.id, slot, time, changes);
            AddInstant(unit, EventKind::BoardOut, slot, name, time, changes);
        }
    }
    state.boards = unit.boards;
}

void AlarmTracker::JudgeSilence(const ObservedUnit& unit, UnitState& state, int64_t time, JournalChanges& changes) {
    if (settings_.station.Flaps()) {
        state.history.Add(unit.silent, time);
        if (JudgeUnitFlapping(unit, state, time, changes)) return;
    }
    if (unit.silent) {
        // A silence begins at the first poll without an answer, with no run to wait for; the id
        // check keeps it to one event.
        if (state.silence == 0) BeginSilence(unit, state, time, false, changes);
        return;
    }
    if (state.silence != 0) {
        EndEvent(state.silence, time, EventKind::Silent, {unit.id, 0, kSilenceParam}, false, changes);
        state.silence = 0;
    }
}

bool AlarmTracker::JudgeUnitFlapping(const ObservedUnit& unit, UnitState& state, int64_t time,
                                     JournalChanges& changes) {
    const AlarmRule& rule = settings_.station;
    if (!state.flapping) {
        // With flapChanges 3 and flapPolls 10, the fourth change within the last ten polls starts
        // the flapping.
        if (state.history.Changes(rule.flapPolls) <= rule.flapChanges) return false;
        state.flapping = true;
        // A silence already open becomes the flapping event; otherwise one is begun, even if the
        // unit answers in this very poll.
        if (state.silence == 0)
            BeginSilence(unit, state, time, true, changes);
        else
            journal_.MarkFlapping(state.silence);
        return true;
    }
    if (!state.history.HeldFor(rule.flapPolls)) return true;
    state.flapping = false;
    // Silent all along: it goes on as a silence like any other.
    if (unit.silent) return true;
    // The end is dated back to when the unit's state became steady, not to the poll that has now
    // confirmed it.
    if (state.silence != 0)
        EndEvent(state.silence, state.history.SteadySince(), EventKind::Silent, {unit.id, 0, kSilenceParam}, true,
                 changes);
    state.silence = 0;
    return true;
}

void AlarmTracker::BeginSilence(const ObservedUnit& unit, UnitState& state, int64_t time, bool flapping,
                                JournalChanges& changes) {
    JournalEvent event;
    event.kind = EventKind::Silent;
    event.unitId = unit.id;
    event.unitName = unit.name;
    event.begin = time;
    event.maintenance = unit.maintenance;
    event.flapping = flapping;
    // A flapping event can begin in a poll that the unit answers; its silence is then not put down
    // to another unit.
    if (unit.silent && unit.suppressedBy != 0) {
        event.suppressedBy = unit.suppressedBy;
        if (unit.suppressedByName) event.suppressedByName = *unit.suppressedByName;
    }
    state.silence = AddEvent(std::move(event), {unit.id, 0, kSilenceParam}, changes);
}

void AlarmTracker::AddInstant(const ObservedUnit& unit, EventKind kind, int slot, const std::string& board,
                              int64_t time, JournalChanges& changes) {
    JournalEvent event;
    event.kind = kind;
    event.unitId = unit.id;
    event.unitName = unit.name;
    event.slot = slot;
    event.board = board;
    event.begin = time;
    // The same time for begin and end: the event is over as it is stored, and no EndEvent follows.
    event.end = time;
    event.maintenance = unit.maintenance;
    AddEvent(std::move(event), {unit.id, slot, kSilenceParam}, changes);
}

void AlarmTracker::EndBoardAlarms(int unitId, int slot, int64_t time, JournalChanges& changes) {
    // The map has no order by slot, so all its entries are gone through; those without an event,
    // in the middle of a run, are dropped as well.
    for (auto it = readings_.begin(); it != readings_.end();) {
        const auto [unit, boardSlot, param] = it->first;
        if (unit != unitId || boardSlot != slot) {
            ++it;
            continue;
        }
        if (it->second.eventId != 0)
            EndEvent(it->second.eventId, time, EventKind::OutOfLimits, it->first, it->second.flapping, changes);
        it = readings_.erase(it);
    }
}

void AlarmTracker::BeginReadingAlarm(const ObservedReading& reading, ReadingState& state, int64_t begin,
                                     bool flapping, JournalChanges& changes) {
    JournalEvent event;
    event.kind = EventKind::OutOfLimits;
    event.unitId = reading.unitId;
    event.slot = reading.slot;
    event.param = reading.param;
    // Board, label and unit name come as pointers that may be null; their texts then stay as the
    // event has them by default.
    if (reading.board) event.board = *reading.board;
    if (reading.label) event.parameter = *reading.label;
    event.begin = begin;
    event.worst = state.worst;
    event.limits = reading.limits;
    if (reading.unitName) event.unitName = *reading.unitName;
    event.maintenance = reading.maintenance;
    event.flapping = flapping;
    state.eventId = AddEvent(std::move(event), {reading.unitId, reading.slot, reading.param}, changes);
    // Polls back inside the band are counted afresh for the new event.
    state.inRun = 0;
}

void AlarmTracker::ForgetIfIdle(std::unordered_map<ReadingKey, ReadingState, ReadingKeyHash>::iterator found,
                                const AlarmRule& rule) {
    ReadingState& state = found->second;
    // An entry with an open event, a flapping state or a run out of limits is still needed.
    if (state.eventId != 0 || state.flapping || state.outRun > 0) return;
    // Under a flapping rule a reading that was out lately is remembered: its changes count.
    if (rule.Flaps() && state.history.AnyWithin(rule.flapPolls)) {
        // The next alarm must not inherit the worst value of the one that is over.
        state.worst.reset();
        return;
    }
    // Makes the caller's iterator and its reference to the state invalid, so calling this has to
    // be the last use of both.
    readings_.erase(found);
}

void AlarmTracker::Judge(const ObservedReading& reading, int64_t time, JournalChanges& changes) {
    // A reading without a number counts neither as out nor as back: runs and events stay as they
    // were.
    if (std::isnan(reading.value)) return;
    const AlarmRule& rule = reading.rule ? *reading.rule : settings_.station;
    const bool out = IsOutOfLimits(reading.limits, reading.value);
    const ReadingKey key{reading.unitId, reading.slot, reading.param};
    auto found = readings_.find(key);
    if (found == readings_.end()) {
        if (!out) return;  // the common case: nothing to remember
        found = readings_.emplace(key, ReadingState{}).first;
        // It was inside its limits before (or not seen): leaving them is a change.
        if (rule.Flaps()) found->second.history.Add(false, time);
    }
    ReadingState& state = found->second;
    if (rule.Flaps()) state.history.Add(out, time);
    const double distance = Distance(reading.limits, reading.value);
    // Compared by distance from the nearer limit: with limits 10 and 20, a reading of 7 (3
    // outside) is worse than an earlier 22 (2 outside).
    const bool worse = out && (!state.worst || distance > Distance(reading.limits, *state.worst));

    // A flapping state is followed up even when the rule no longer flaps, or its event would never
    // be ended as such.
    if (rule.Flaps() || state.flapping) {
        const Flap flap = JudgeFlapping(reading, rule, out, worse, state, time, changes);
        if (flap == Flap::Over) ForgetIfIdle(found, rule);
        if (flap != Flap::NotFlapping) return;
    }

    if (state.eventId == 0) {
        if (!out) {
            state.outRun = 0;
            ForgetIfIdle(found, rule);
            return;
        }
        // With beginAfter 3 and readings out at 10:00, 10:01 and 10:02, the event is stored at
        // 10:02 but begins at 10:00. One poll inside the limits in between starts the count again.
        if (state.outRun++ == 0) state.firstOut = time;
        if (worse) state.worst = reading.value;
        if (state.outRun < rule.beginAfter) return;
        BeginReadingAlarm(reading, state, state.firstOut, false, changes);
        return;
    }
    if (out) {
        state.inRun = 0;
        if (worse) {
            state.worst = reading.value;
            journal_.SetWorst(state.eventId, reading.value);
        }
        return;
    }
    // Inside the limits but not yet inside the band: the alarm goes on, and the run towards its
    // end is broken.
    if (!InsideClearingBand(reading.limits, reading.value, rule.clearBand)) {
        state.inRun = 0;
        return;
    }
    if (state.inRun++ == 0) state.firstIn = time;
    if (state.inRun < rule.endAfter) return;
    // Dated to the first poll of the run back inside, as the begin is dated to the first one
    // outside.
    EndEvent(state.eventId, state.firstIn, EventKind::OutOfLimits, found->first, false, changes);
    state.eventId = 0;
    // The run that began the alarm is still counted here; left standing, it would keep the entry
    // and let the next alarm begin too early.
    state.outRun = 0;
    ForgetIfIdle(found, rule);
}

AlarmTracker::Flap AlarmTracker::JudgeFlapping(const ObservedReading& reading, const AlarmRule& rule, bool out,
                                               bool worse, ReadingState& state, int64_t time,
                                               JournalChanges& changes) {
    if (!state.flapping) {
        // NotFlapping sends the reading on to the ordinary rule in Judge; the other two answers
        // mean that this poll is dealt with.
        if (!rule.Flaps() || state.history.Changes(rule.flapPolls) <= rule.flapChanges) return Flap::NotFlapping;
        state.flapping = true;
        state.outRun = 0;
        // Set before the event is begun, since BeginReadingAlarm copies the worst value from the
        // state.
        if (worse) state.worst = reading.value;
        if (state.eventId == 0) {
            BeginReadingAlarm(reading, state, time, true, changes);
        } else {
            journal_.MarkFlapping(state.eventId);
            if (worse) journal_.SetWorst(state.eventId, reading.value);
        }
        return Flap::Taken;
    }
    if (worse) {
        state.worst = reading.value;
        journal_.SetWorst(state.eventId, reading.value);
    }
    // A rule switched off meanwhile ends the flapping at once; else it ends once the state held.
    if (rule.Flaps() && !state.history.HeldFor(rule.flapPolls)) return Flap::Taken;
    state.flapping = false;
    // Out of limits all along: it goes on as an alarm like any other.
    if (out) {
        // Counts from before the flapping say nothing now; the ordinary rule needs a full run
        // inside the band to end the alarm.
        state.inRun = 0;
        return Flap::Taken;
    }
    // With the rule off the history gets no new polls, so the present poll's time is the end. The
    // clearing band is not asked here: being inside the limits is enough.
    const int64_t since = rule.Flaps() ? state.history.SteadySince() : time;
    EndEvent(state.eventId, since, EventKind::OutOfLimits, {reading.unitId, reading.slot, reading.param}, true,
             changes);
    state.eventId = 0;
    return Flap::Over;
}

}  // namespace kestal
