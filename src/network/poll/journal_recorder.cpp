/*
 * Observes a finished poll for the alarm journal in two passes over the list's units. The first
 * settles each unit's name, silence, suppression, maintenance and board names; the second flattens
 * the readings that have limits, pointing into the entries of the first. The journal then records
 * the whole observation, and the grid's rows are marked from its state. Those rows must already be
 * in the report, since the grid replaces them all when it runs.
 */
#include "network/poll/journal_recorder.h"

#include "network/node_list.h"
#include "network/poll/silent_upstream.h"
#include "network/station_journal.h"

namespace kestal {

void JournalRecorder::Consume(const PollOutcome& outcome, PollReport& report) {
    const AlarmSettings& alarms = journal_.Alarms();
    const std::vector<int> ids = list_.UnitIds();
    static const std::map<int, int> kNone;
    const std::map<int, int>& upstreams = upstreams_ ? upstreams_() : kNone;
    const std::map<int, int64_t> maintenance = maintenance_ ? maintenance_(outcome.time) : std::map<int, int64_t>{};
    PollObservation poll;
    poll.time = outcome.time;
    poll.units.reserve(ids.size());
    for (int id : ids) {
        const Unit& unit = *list_.FindUnit(id);
        ObservedUnit& observed = poll.units.emplace_back();
        observed.id = id;
        const NodeParam* node = list_.FindNode(id);
        observed.name = node ? node->name : unit.name;
        observed.silent = outcome.Silent(id);
        observed.maintenance = maintenance.count(id) > 0;
        // With 7 reached through 5 and 5 through 2, all three silent, 7 and 5 are both suppressed
        // by 2. Zero means that no upstream is silent.
        if (observed.silent && !upstreams.empty()) {
            observed.suppressedBy = SilentUpstream(id, outcome.silent, upstreams);
            if (const NodeParam* upstream = observed.suppressedBy ? list_.FindNode(observed.suppressedBy) : nullptr)
                observed.suppressedByName = &upstream->name;
        }
        if (const auto start = outcome.StartTime(id)) observed.startTime = *start;
        // Boards are judged for units that answered this poll: a unit not asked (no boards polled) or
        // silent tells nothing of its slots.
        observed.boardsSeen = !observed.silent && outcome.ReadingsOf(id) != nullptr;
        if (observed.boardsSeen)
            for (const auto& [slot, board] : unit.boards) observed.boards[slot] = list_.BoardName(id, slot);
    }
    // Names are pointed at only now, when no further unit can move the entries. `u` keeps step
    // with `ids`, so it advances before any `continue`.
    size_t u = 0;
    for (int id : ids) {
        const Unit& unit = *list_.FindUnit(id);
        const ObservedUnit& observed = poll.units[u++];
        const UnitReadings* readings = outcome.ReadingsOf(id);
        // A silent unit can still have failure values among the readings; they must not be judged
        // against limits.
        if (observed.silent || !readings) continue;
        for (const auto& [slot, values] : *readings) {
            const BoardState* board = FindBoard(unit, slot);
            if (!board || !board->type) continue;
            const Limits bounds = list_.GetBounds(id, slot);
            const auto name = observed.boards.find(slot);
            const AlarmRule* rule = &alarms.RuleOf(board->type->name);
            // The shortest list decides: 8 values, 6 bounds and 7 parameters give 6 readings to
            // judge.
            for (size_t k = 0; k < values.size() && k < bounds.size() && k < board->type->params.size(); ++k) {
                if (!HasLimits(bounds[k])) continue;
                poll.readings.push_back(ObservedReading{id, &observed.name, slot, static_cast<int>(k), values[k],
                                                        bounds[k], name == observed.boards.end() ? nullptr : &name->second,
                                                        &board->type->params[k].label, rule, observed.maintenance});
            }
        }
    }
    report.journal = journal_.Record(poll);
    MarkQuietRows(report);
}

void JournalRecorder::MarkQuietRows(PollReport& report) const {
    for (OutOfLimitRow& row : report.outOfLimits)
        row.quiet = row.kind == OutOfLimitRow::Kind::SilentUnit ? journal_.QuietSilence(row.unitId)
                                                                  : journal_.QuietReading(row.unitId, row.slot, row.param);
}

}  // namespace kestal
