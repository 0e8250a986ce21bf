#pragma once
// Turns what each poll saw into the journal's events, in one transaction per poll:
//   - a reading out of its limits for `beginAfter` polls in a row begins an alarm (at the first of
//     them); it ends at the first of `endAfter` polls in a row inside the limits narrowed by the
//     clearing band. A reading that crosses back and forth within those runs makes no event;
//   - a unit that answers nothing begins a silence, which ends at the first poll it answers (a silent
//     unit's readings are no readings: they neither begin nor end an alarm);
//   - a unit whose start time moved on (its up time went back) restarted, unless its up time only
//     wrapped after 497 days (journal/restart_rule.h);
//   - a board that appears in a slot of an answering unit, or leaves it (its alarms then end).
// What the network's shape and the operator's plans make of them:
//   - a unit silent while a unit it is reached through is silent too (its suppressor, found by the
//     caller from the whole poll, upstream first) begins a quiet silence, suppressed by that unit;
//   - every event that begins while its unit is under maintenance is quiet and marked so;
//   - a quiet event still active once its reason is gone (the suppressor answers, the maintenance
//     is over) is raised at that poll: an alarm waiting for the operator from then on;
//   - a reading (by its board type's rule) or a unit's answer (by the station's rule) that changes
//     state more often than its flapping rule allows makes one event marked flapping, which lasts
//     until the state has held for the rule's number of polls (journal/flap_history.h).
// The tracker keeps the runs in memory; the active events come back from the journal when the
// station opens, so that an alarm that was active goes on as the same event.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "journal/alarm_rules.h"
#include "journal/flap_history.h"
#include "journal/journal_db.h"
#include "platform/diag_log.h"

namespace kestal {

struct ObservedReading {
    int unitId = 0;
    const std::string* unitName = nullptr;
    int slot = 0;
    int param = 0;               // position in the board type's parameters
    double value = 0;
    LimitPair limits{0, 0};
    const std::string* board = nullptr;  // the board's name
    const std::string* label = nullptr;  // the parameter's label
    const AlarmRule* rule = nullptr;     // null: the station's rule
    bool maintenance = false;            // its unit is under maintenance
};

struct ObservedUnit {
    int id = 0;
    std::string name;
    bool silent = false;
    int64_t startTime = 0;               // 0 when not known this poll
    bool boardsSeen = false;             // it answered with readings: `boards` are its boards now
    std::map<int, std::string> boards;   // slot -> board name
    // Silent while this unit above it is silent (the topmost such); 0: not suppressed.
    int suppressedBy = 0;
    const std::string* suppressedByName = nullptr;
    bool maintenance = false;            // under maintenance at the poll's time
};

struct PollObservation {
    int64_t time = 0;
    std::vector<ObservedUnit> units;        // in ascending id
    std::vector<ObservedReading> readings;  // of the answering units only
};

class AlarmTracker {
public:
    AlarmTracker(JournalDb& journal, AlarmSettings settings);

    JournalChanges Record(const PollObservation& poll);
    // Called with the poll's changes inside its transaction, before it commits: what it writes to the
    // journal (messages to send) stands or falls with the poll's events.
    using BeforeCommit = std::function<void(const JournalChanges&)>;
    void SetBeforeCommit(BeforeCommit hook) { beforeCommit_ = std::move(hook); }
    // After Record: whether the unit's silence, or the reading's alarm, is quiet now.
    bool QuietSilence(int unitId) const;
    bool QuietReading(int unitId, int slot, int param) const;
    // Starts again from the journal's active events, its runs forgotten (the journal was begun anew).
    void Reload() { LoadActive(); }
    void SetSettings(AlarmSettings settings) { settings_ = std::move(settings); }
    const AlarmSettings& Settings() const { return settings_; }

private:
    using ReadingKey = std::tuple<int, int, int>;  // unit, slot, parameter
    struct ReadingKeyHash {
        size_t operator()(const ReadingKey& key) const;
    };
    struct ReadingState {
        int outRun = 0;
        int inRun = 0;
        int64_t firstOut = 0;
        int64_t firstIn = 0;
        std::optional<double> worst;
        int64_t eventId = 0;  // the active alarm, 0 when none
        FlapHistory history;  // kept only under a flapping rule
        bool flapping = false;
    };
    struct UnitState {
        int64_t silence = 0;  // the active silence event, 0 when none
        int64_t startTime = 0;
        std::optional<std::map<int, std::string>> boards;  // as last seen answering
        FlapHistory history;  // kept only under a flapping rule
        bool flapping = false;
    };
    // An active event that needs no acknowledgement yet, and what it belongs to.
    struct QuietEvent {
        int unitId = 0;
        ReadingKey reading{0, 0, -1};  // a reading's alarm; param -1: the unit's silence
        int suppressedBy = 0;
        bool flapping = false;
    };
    // What a flapping rule made of a poll's reading: nothing (the usual rule judges it), the poll
    // taken by the flapping event, or the flapping over and its event ended.
    enum class Flap { NotFlapping, Taken, Over };

    void LoadActive();
    void Judge(const ObservedReading& reading, int64_t time, JournalChanges& changes);
    Flap JudgeFlapping(const ObservedReading& reading, const AlarmRule& rule, bool out, bool worse, ReadingState& state,
                       int64_t time, JournalChanges& changes);
    void BeginReadingAlarm(const ObservedReading& reading, ReadingState& state, int64_t begin, bool flapping,
                           JournalChanges& changes);
    void JudgeUnit(const ObservedUnit& unit, int64_t time, JournalChanges& changes);
    void JudgeSilence(const ObservedUnit& unit, UnitState& state, int64_t time, JournalChanges& changes);
    // True when the flapping rule took the poll's answer or silence.
    bool JudgeUnitFlapping(const ObservedUnit& unit, UnitState& state, int64_t time, JournalChanges& changes);
    void BeginSilence(const ObservedUnit& unit, UnitState& state, int64_t time, bool flapping, JournalChanges& changes);
    void EndBoardAlarms(int unitId, int slot, int64_t time, JournalChanges& changes);
    void AddInstant(const ObservedUnit& unit, EventKind kind, int slot, const std::string& board, int64_t time,
                    JournalChanges& changes);
    // Adds the event, quiet when it is marked maintenance or suppressed; counts it. `key`: what it
    // belongs to, as QuietEvent keeps it.
    int64_t AddEvent(JournalEvent event, ReadingKey key, JournalChanges& changes);
    // Ends the event; `kind`, `key` and `flapping` tell what it was, for its transition.
    void EndEvent(int64_t id, int64_t end, EventKind kind, ReadingKey key, bool flapping, JournalChanges& changes);
    // Raises the quiet events whose reason is gone by this poll; follows a suppressor that changed.
    void RaiseQuietEvents(const PollObservation& poll, JournalChanges& changes);
    // Forgets a reading's state once it holds nothing to remember.
    void ForgetIfIdle(std::unordered_map<ReadingKey, ReadingState, ReadingKeyHash>::iterator found,
                      const AlarmRule& rule);

    JournalDb& journal_;
    AlarmSettings settings_;
    std::unordered_map<ReadingKey, ReadingState, ReadingKeyHash> readings_;
    std::map<int, UnitState> units_;
    std::map<int64_t, QuietEvent> quiet_;  // by event id
    BeforeCommit beforeCommit_;
    DiagLogger log_;
};

}  // namespace kestal
