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
// The tracker keeps the runs in memory; the active events come back from the journal when the
// station opens, so that an alarm that was active goes on as the same event.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "journal/alarm_rules.h"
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
};

struct ObservedUnit {
    int id = 0;
    std::string name;
    bool silent = false;
    int64_t startTime = 0;               // 0 when not known this poll
    bool boardsSeen = false;             // it answered with readings: `boards` are its boards now
    std::map<int, std::string> boards;   // slot -> board name
};

struct PollObservation {
    int64_t time = 0;
    std::vector<ObservedUnit> units;
    std::vector<ObservedReading> readings;  // of the answering units only
};

class AlarmTracker {
public:
    AlarmTracker(JournalDb& journal, AlarmSettings settings);

    JournalChanges Record(const PollObservation& poll);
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
    };
    struct UnitState {
        int64_t silence = 0;  // the active silence event, 0 when none
        int64_t startTime = 0;
        std::optional<std::map<int, std::string>> boards;  // as last seen answering
    };

    void LoadActive();
    void Judge(const ObservedReading& reading, int64_t time, JournalChanges& changes);
    void JudgeUnit(const ObservedUnit& unit, int64_t time, JournalChanges& changes);
    void EndBoardAlarms(int unitId, int slot, int64_t time, JournalChanges& changes);
    void AddInstant(const ObservedUnit& unit, EventKind kind, int slot, const std::string& board, int64_t time,
                    JournalChanges& changes);

    JournalDb& journal_;
    AlarmSettings settings_;
    std::unordered_map<ReadingKey, ReadingState, ReadingKeyHash> readings_;
    std::map<int, UnitState> units_;
    DiagLogger log_;
};

}  // namespace kestal
