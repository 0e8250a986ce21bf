#include "journal/alarm_tracker.h"

#include <cmath>
#include <functional>
#include <utility>

#include "journal/restart_rule.h"

namespace kestal {
namespace {

using boost::log::trivial::warning;

// How far a reading lies outside its limits; 0 inside them.
double Distance(const LimitPair& limits, double value) {
    if (value < limits.first) return limits.first - value;
    if (value > limits.second) return value - limits.second;
    return 0;
}

}  // namespace

size_t AlarmTracker::ReadingKeyHash::operator()(const ReadingKey& key) const {
    const auto [unit, slot, param] = key;
    return std::hash<int64_t>()((int64_t{unit} << 20) ^ (int64_t{slot} << 8) ^ param);
}

AlarmTracker::AlarmTracker(JournalDb& journal, AlarmSettings settings)
    : journal_(journal), settings_(std::move(settings)) {
    LoadActive();
}

void AlarmTracker::LoadActive() {
    readings_.clear();
    units_.clear();
    for (const JournalEvent& event : journal_.ActiveEvents()) {
        if (event.kind == EventKind::Silent) {
            units_[event.unitId].silence = event.id;
        } else if (event.kind == EventKind::OutOfLimits) {
            ReadingState& state = readings_[{event.unitId, event.slot, event.param}];
            state.eventId = event.id;
            state.worst = event.worst;
        }
    }
}

JournalChanges AlarmTracker::Record(const PollObservation& poll) {
    JournalChanges changes;
    if (!journal_.IsOpen() || !journal_.Begin()) {
        changes.written = false;
        return changes;
    }
    journal_.AddPoll(poll.time);
    for (const ObservedUnit& unit : poll.units) JudgeUnit(unit, poll.time, changes);
    for (const ObservedReading& reading : poll.readings) Judge(reading, poll.time, changes);
    if (!journal_.Commit()) {
        DIAG_LOG(log_, warning) << "The alarm journal could not take the poll's events: " << journal_.LastError();
        // What the journal holds is what counts: the runs start again from its active events.
        LoadActive();
        changes = {0, 0, false};
    }
    return changes;
}

void AlarmTracker::JudgeUnit(const ObservedUnit& unit, int64_t time, JournalChanges& changes) {
    UnitState& state = units_[unit.id];
    if (unit.silent) {
        if (state.silence == 0) {
            JournalEvent event;
            event.kind = EventKind::Silent;
            event.unitId = unit.id;
            event.unitName = unit.name;
            event.begin = time;
            state.silence = journal_.Add(event);
            ++changes.begun;
        }
        return;
    }
    if (state.silence != 0) {
        journal_.End(state.silence, time);
        state.silence = 0;
        ++changes.ended;
    }
    if (unit.startTime > 0) {
        if (state.startTime > 0 && Restarted(state.startTime, unit.startTime))
            AddInstant(unit, EventKind::Restart, 0, {}, time, changes);
        state.startTime = unit.startTime;
    }
    // A unit that gave no readings (nothing polled, no board known yet) tells nothing of its slots.
    if (!unit.boardsSeen) return;
    if (state.boards) {
        for (const auto& [slot, name] : unit.boards) {
            const auto before = state.boards->find(slot);
            if (before != state.boards->end() && before->second == name) continue;
            if (before != state.boards->end()) {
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

void AlarmTracker::AddInstant(const ObservedUnit& unit, EventKind kind, int slot, const std::string& board,
                              int64_t time, JournalChanges& changes) {
    JournalEvent event;
    event.kind = kind;
    event.unitId = unit.id;
    event.unitName = unit.name;
    event.slot = slot;
    event.board = board;
    event.begin = time;
    event.end = time;
    journal_.Add(event);
    ++changes.begun;
}

void AlarmTracker::EndBoardAlarms(int unitId, int slot, int64_t time, JournalChanges& changes) {
    for (auto it = readings_.begin(); it != readings_.end();) {
        const auto [unit, boardSlot, param] = it->first;
        if (unit != unitId || boardSlot != slot) {
            ++it;
            continue;
        }
        if (it->second.eventId != 0) {
            journal_.End(it->second.eventId, time);
            ++changes.ended;
        }
        it = readings_.erase(it);
    }
}

void AlarmTracker::Judge(const ObservedReading& reading, int64_t time, JournalChanges& changes) {
    if (std::isnan(reading.value)) return;
    const AlarmRule& rule = reading.rule ? *reading.rule : settings_.station;
    const bool out = IsOutOfLimits(reading.limits, reading.value);
    const ReadingKey key{reading.unitId, reading.slot, reading.param};
    auto found = readings_.find(key);
    if (found == readings_.end()) {
        if (!out) return;  // the common case: nothing to remember
        found = readings_.emplace(key, ReadingState{}).first;
    }
    ReadingState& state = found->second;
    const double distance = Distance(reading.limits, reading.value);
    const bool worse = !state.worst || distance > Distance(reading.limits, *state.worst);

    if (state.eventId == 0) {
        if (!out) {
            readings_.erase(found);
            return;
        }
        if (state.outRun++ == 0) state.firstOut = time;
        if (worse) state.worst = reading.value;
        if (state.outRun < rule.beginAfter) return;
        JournalEvent event;
        event.kind = EventKind::OutOfLimits;
        event.unitId = reading.unitId;
        event.slot = reading.slot;
        event.param = reading.param;
        if (reading.board) event.board = *reading.board;
        if (reading.label) event.parameter = *reading.label;
        event.begin = state.firstOut;
        event.worst = state.worst;
        event.limits = reading.limits;
        if (reading.unitName) event.unitName = *reading.unitName;
        state.eventId = journal_.Add(event);
        state.inRun = 0;
        ++changes.begun;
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
    if (!InsideClearingBand(reading.limits, reading.value, rule.clearBand)) {
        state.inRun = 0;
        return;
    }
    if (state.inRun++ == 0) state.firstIn = time;
    if (state.inRun < rule.endAfter) return;
    journal_.End(state.eventId, state.firstIn);
    ++changes.ended;
    readings_.erase(found);
}

}  // namespace kestal
