/*
 * Lists the station's journal events as a tab-separated table or as JSON, one object per line, and
 * acknowledges events by number or all at once. Both commands read their whole command line before
 * they look for the journal, and neither opens a database when the file is missing. Damage can
 * show itself after a successful open, so each command asks for it again once its queries have run
 * and then reports the problem instead of a result.
 */
#include "cli/journal_commands.h"

#include <boost/json.hpp>

#include <charconv>
#include <ctime>
#include <optional>

#include "cli/cli_commands.h"
#include "cli/history_commands.h"
#include "journal/journal_db.h"
#include "network/out_of_limits.h"
#include "platform/station_folder.h"

namespace kestal {
namespace {

std::filesystem::path JournalFile(const std::filesystem::path& station) {
    return DataFolder(station) / "journal.sqlite";
}

// Tells why the journal gives no events: damaged (the station sets it aside at its next poll) or not
// usable at all. Returns the error status.
int JournalProblem(const JournalDb& journal, const std::filesystem::path& file, std::ostream& err) {
    err << "kestal-cli: " << (journal.Damaged() ? JournalDamagedText(file) : JournalUnusableText(file));
    if (!journal.LastError().empty()) err << " (" << journal.LastError() << ")";
    err << "\n";
    return kExitError;
}

// An absent value becomes an empty field, so the columns after it keep their places.
std::string OptionalNumber(const std::optional<double>& value) { return value ? FormatReading(*value) : ""; }

// The fourteen fields must stay in the order of the heading that RunEvents prints. Slot 0 is left
// blank here, while EventJson writes it as 0.
std::string EventLine(const JournalEvent& event, int64_t now) {
    // Limits are printed for out-of-limits events only; for other kinds both fields stay empty.
    const bool reading = event.kind == EventKind::OutOfLimits;
    std::string line = std::to_string(event.id) + "\t" + JournalTimeText(event.begin) + "\t" +
                       (event.end ? JournalTimeText(*event.end) : "-") + "\t" + DurationText(event, now) + "\t" +
                       event.unitName + "\t" + (event.slot ? std::to_string(event.slot) : "") + "\t" + event.board +
                       "\t" + event.parameter + "\t" + EventKindText(event.kind) + "\t" + OptionalNumber(event.worst) +
                       "\t" + (reading ? FormatReading(event.limits.first) : "") + "\t" +
                       (reading ? FormatReading(event.limits.second) : "") + "\t" + EventStateText(event) + "\t" +
                       EventMarksText(event);
    return line;
}

// Optional values that are absent are written as null, so a reader finds the same keys in each
// event except for the two limits. Times go out as stored, not as the table's text.
std::string EventJson(const JournalEvent& event) {
    boost::json::object object;
    object["id"] = event.id;
    object["kind"] = EventKindName(event.kind);
    object["unit_id"] = event.unitId;
    object["unit"] = event.unitName;
    object["slot"] = event.slot;
    object["board"] = event.board;
    object["parameter"] = event.parameter;
    object["begin"] = event.begin;
    object["end"] = event.end ? boost::json::value(*event.end) : boost::json::value(nullptr);
    object["worst"] = event.worst ? boost::json::value(*event.worst) : boost::json::value(nullptr);
    // For other kinds the keys "lower" and "upper" are left out altogether, not set to null.
    if (event.kind == EventKind::OutOfLimits) {
        object["lower"] = event.limits.first;
        object["upper"] = event.limits.second;
    }
    object["active"] = event.Active();
    object["acknowledged"] = event.Acknowledged();
    object["acknowledged_at"] = event.ackedAt ? boost::json::value(*event.ackedAt) : boost::json::value(nullptr);
    object["acknowledged_by"] = event.ackedBy;
    // Name and id both hinge on suppressedBy, so they are null together.
    object["suppressed_by"] = event.suppressedBy ? boost::json::value(event.suppressedByName) : boost::json::value(nullptr);
    object["suppressed_by_id"] = event.suppressedBy ? boost::json::value(event.suppressedBy) : boost::json::value(nullptr);
    object["maintenance"] = event.maintenance;
    object["flapping"] = event.flapping;
    object["quiet"] = event.quiet;
    object["raised_at"] = event.raisedAt ? boost::json::value(*event.raisedAt) : boost::json::value(nullptr);
    // Serializing escapes line breaks inside strings, which keeps one event on one output line.
    return boost::json::serialize(object);
}

}  // namespace

int RunEvents(const std::filesystem::path& station, const std::vector<std::string>& args, std::ostream& out,
              std::ostream& err) {
    EventFilter filter;
    bool json = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An option that needs a value but stands last matches no branch below and ends in the
        // final else as incomplete.
        const bool hasValue = i + 1 < args.size();
        if (arg == "--active") {
            filter.activeOnly = true;
        } else if (arg == "--unacked") {
            filter.unacknowledgedOnly = true;
        } else if (arg == "--json") {
            json = true;
        } else if (arg == "--suppressed" || arg == "--maintenance" || arg == "--flapping") {
            // The filter holds a single mark: when several of these options are given, the last
            // one wins.
            filter.mark = arg == "--suppressed"     ? EventMark::Suppressed
                          : arg == "--maintenance" ? EventMark::Maintenance
                                                   : EventMark::Flapping;
        } else if ((arg == "--since" || arg == "--until") && hasValue) {
            // The increment consumes the value, so args[i] in the message below is the rejected
            // text, not the option.
            const std::optional<int64_t> time = ParseTimeArgument(args[++i]);
            if (!time) return Wrong(err, "not a time: " + args[i]);
            (arg == "--since" ? filter.since : filter.until) = *time;
        } else if (arg == "--unit" && hasValue) {
            filter.unitName = args[++i];
        } else {
            return Wrong(err, "events: unknown or incomplete option " + arg);
        }
    }
    std::error_code ec;
    if (!std::filesystem::exists(JournalFile(station), ec)) {
        // With --json a missing journal prints nothing, since a sentence would not parse as an
        // event.
        if (!json) out << "Журнал событий пуст.\n";
        return kExitOk;
    }
    JournalDb journal(JournalFile(station), JournalDb::Access::ReadOnly);
    if (!journal.IsOpen()) return JournalProblem(journal, JournalFile(station), err);
    // The ids are selected first and their events loaded second; the damage check that follows
    // covers both steps.
    const std::vector<JournalEvent> events = journal.Fetch(journal.QueryIds(filter, EventColumn::Begin, true));
    // A list read through damage may lack events: none is printed as if it were the journal.
    if (journal.Damaged()) return JournalProblem(journal, JournalFile(station), err);
    // Taken once, so that all rows measure their duration against the same moment.
    const int64_t now = std::time(nullptr);
    if (!json)
        out << "Номер\tНачало\tКонец\tДлительность\tБлок\tМесто\tПлата\tПараметр\tСобытие\tХудшее значение\t"
               "Нижняя граница\tВерхняя граница\tСостояние\tОтметки\n";
    for (const JournalEvent& event : events) out << (json ? EventJson(event) : EventLine(event, now)) << "\n";
    return kExitOk;
}

int RunAck(const std::filesystem::path& station, const std::vector<std::string>& args, std::ostream& out,
           std::ostream& err) {
    if (args.empty()) return Wrong(err, "ack: name the events (ID...) or --all");
    // --all counts only as the sole argument. In "--all 5" it is read as an event number and
    // refused.
    const bool all = args.size() == 1 && args[0] == "--all";
    std::vector<int64_t> ids;
    if (!all) {
        for (const std::string& arg : args) {
            int64_t id = 0;
            const auto [end, error] = std::from_chars(arg.data(), arg.data() + arg.size(), id);
            // The whole argument must be a positive number: "12" passes, while "12x", "0", an
            // empty string and a value too large for 64 bits are refused.
            if (error != std::errc() || end != arg.data() + arg.size() || id <= 0) return Wrong(err, "ack: not an event number: " + arg);
            ids.push_back(id);
        }
    }
    std::error_code ec;
    if (!std::filesystem::exists(JournalFile(station), ec)) {
        // Without a journal, --all has nothing to do and succeeds, but a named event cannot exist.
        // ids.front() is valid here because the arguments are not empty and each has added one id.
        if (all) {
            out << "Квитировано событий: 0\n";
            return kExitOk;
        }
        return Wrong(err, "ack: no event " + std::to_string(ids.front()));
    }
    // The station (its poll) sets a damaged journal aside; an acknowledgement beside it only reports it.
    JournalDb journal(JournalFile(station), JournalDb::Access::Alongside);
    if (!journal.IsOpen()) return JournalProblem(journal, JournalFile(station), err);
    // Each number is looked up before any is acknowledged, so "ack 3 99" without an event 99
    // leaves event 3 as it was. With --all the list is empty and the loop does nothing.
    for (int64_t id : ids) {
        if (journal.Find(id)) continue;
        // A lookup can also fail because of damage. Asking for that first keeps a damaged journal
        // (kExitError) from being reported as a mistyped number (kExitUsage).
        if (journal.Damaged()) return JournalProblem(journal, JournalFile(station), err);
        return Wrong(err, "ack: no event " + std::to_string(id));
    }
    const int64_t now = std::time(nullptr);
    const int count = all ? journal.AcknowledgeAll(now, OperatorLogin()) : journal.Acknowledge(ids, now, OperatorLogin());
    // Damage met while acknowledging makes the command fail, and the count is not printed.
    if (journal.Damaged()) return JournalProblem(journal, JournalFile(station), err);
    out << "Квитировано событий: " << count << "\n";
    return kExitOk;
}

}  // namespace kestal
