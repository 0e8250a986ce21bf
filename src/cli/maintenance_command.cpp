/*
 * Adds, lists and removes maintenance periods of a station. RunMaintenance hands the whole
 * argument list to one handler, so args[0] is still the subcommand there and the handlers read on
 * from index 1. Adding goes through ReadAddLine for the shape of the command line and ReadTimes
 * for the values, and opens a NodeList only once both return an empty string. The node list then
 * makes the change, and its MaintenanceChange decides the exit status. Listing opens the station
 * read-only and prints each period as tab-separated text or as a JSON object.
 */
#include "cli/maintenance_command.h"

#include <boost/json.hpp>

#include <charconv>
#include <optional>

#include "cli/cli_commands.h"
#include "cli/history_commands.h"
#include "model/maintenance_period.h"
#include "network/node_list.h"
#include "network/out_of_limits.h"
#include "platform/local_time.h"

namespace kestal {

namespace {

// Minutes are the finest unit shown, so seconds given to --from or --to do not appear in the text
// listing; the JSON form keeps the stored numbers.
constexpr const char* kTimeFormat = "%Y-%m-%d %H:%M";

// What `add` was given, read before the station is opened.
struct AddLine {
    // Optionals tell an option that was not given from one given an empty value: --unit "" still
    // counts as a target.
    std::optional<std::string> unit;
    std::optional<std::string> group;
    bool all = false;
    std::optional<std::string> from;
    std::optional<std::string> to;
    std::optional<std::string> days;
    std::optional<std::string> time;
    std::string comment;
};

// Returns an empty string when the line is well formed, otherwise the problem to report. It judges
// only which options are present and how they combine; their values are read later by ReadTimes
// and RunAdd.
std::string ReadAddLine(const std::vector<std::string>& args, AddLine& line) {
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--all") {
            if (line.all) return "--all given twice";
            line.all = true;
            continue;
        }
        // Points at the field the option fills, so one piece of code below handles duplicates and
        // missing values for all six. A null pointer means the word is none of them.
        std::optional<std::string>* value = arg == "--unit"  ? &line.unit
                                             : arg == "--group" ? &line.group
                                             : arg == "--from"  ? &line.from
                                             : arg == "--to"    ? &line.to
                                             : arg == "--days"  ? &line.days
                                             : arg == "--time"  ? &line.time
                                                                : nullptr;
        // Handled before the null check because the comment is a plain string and has no slot
        // above. It may be repeated, and the last one counts.
        if (arg == "--comment") {
            if (i + 1 == args.size()) return "--comment needs a value";
            line.comment = args[++i];
            continue;
        }
        if (!value) return "unknown argument for maintenance add: " + arg;
        // Tests whether the optional is already filled, not the pointer, which is known to be
        // non-null here.
        if (*value) return arg + " given twice";
        if (i + 1 == args.size()) return arg + " needs a value";
        *value = args[++i];
    }
    // The three flags add up as 0 or 1 each: --unit with --all makes 2, no target at all makes 0,
    // and both are refused.
    if (line.unit.has_value() + line.group.has_value() + line.all != 1)
        return "maintenance add needs exactly one of --unit NAME, --group NAME, --all";
    const bool once = line.from || line.to;
    const bool weekly = line.days || line.time;
    // Equal flags mean either both kinds of period were mixed, as in --from with --days, or
    // neither was given. After this exactly one is true, and the next two checks demand its other
    // half.
    if (once == weekly) return "maintenance add needs either --from and --to, or --days and --time";
    if (once && !(line.from && line.to)) return "maintenance add needs both --from and --to";
    if (weekly && !(line.days && line.time)) return "maintenance add needs both --days and --time";
    return {};
}

// The period's times from the command line; a sentence for the operator when they cannot be read.
std::string ReadTimes(const AddLine& line, MaintenancePeriod& period) {
    // ReadAddLine has made sure that --from comes with --to, and that without them both --days and
    // --time are set. The dereferences here rely on that.
    if (line.from) {
        const std::optional<int64_t> from = ParseTimeArgument(*line.from);
        if (!from) return "Не удалось прочитать время «" + *line.from + "»: ожидалось ГГГГ-ММ-ДД ЧЧ:ММ.";
        const std::optional<int64_t> to = ParseTimeArgument(*line.to);
        if (!to) return "Не удалось прочитать время «" + *line.to + "»: ожидалось ГГГГ-ММ-ДД ЧЧ:ММ.";
        period.from = *from;
        period.to = *to;
    } else {
        const std::optional<Weekdays> days = ParseWeekdays(*line.days);
        if (!days) return UnknownWeekdaysText(*line.days);
        const std::optional<std::pair<int, int>> span = ParseTimeSpan(*line.time);
        if (!span) return BadTimeSpanText(*line.time);
        period.weekly = true;
        period.days = *days;
        period.startMinute = span->first;
        period.endMinute = span->second;
    }
    // Judged last, on the completed period, for either kind; an empty result means the times are
    // accepted.
    return MaintenanceTimeProblem(period);
}

// A refusal is reported first, as a usage error; failed writes come next, as a failed command.
// With neither the result is success, which is why RunRemove can pass every outcome through here.
int Refused(std::ostream& err, const MaintenanceChange& change, Prompter& prompter) {
    if (!change.refused.empty()) return Wrong(err, change.refused);
    if (change.failures.count > 0) {
        prompter.Show(FilesNotWrittenText(change.failures), kCaptionWarning);
        return kExitError;
    }
    return kExitOk;
}

int RunAdd(const std::filesystem::path& station, const std::vector<std::string>& args, Prompter& prompter,
           std::ostream& out, std::ostream& err) {
    AddLine line;
    if (const std::string problem = ReadAddLine(args, line); !problem.empty()) return Wrong(err, problem);
    MaintenancePeriod period;
    period.comment = line.comment;
    if (const std::string problem = ReadTimes(line, period); !problem.empty()) return Wrong(err, problem);
    NodeList list(station, prompter, NodeList::Access::FilesOnly);
    if (!list.CatalogueLoaded()) return kExitError;
    if (line.unit) {
        const std::optional<int> id = list.FindUnitByName(*line.unit);
        if (!id) return Wrong(err, "Нет блока «" + *line.unit + "».");
        // The unit is resolved to its id now, and the name is kept beside it for display. With
        // --all neither branch runs and the target stays as MaintenancePeriod initialises it.
        period.target = MaintenanceTarget::Unit(*id, *line.unit);
    } else if (line.group) {
        period.target = MaintenanceTarget::Group(*line.group);
    }
    // The period is moved away here and must not be read afterwards; the number to print comes
    // from the returned change.
    const MaintenanceChange change = list.AddMaintenance(std::move(period));
    if (!change.Done()) return Refused(err, change, prompter);
    out << change.number << "\n";
    return kExitOk;
}

std::string TargetText(const MaintenanceTarget& target) {
    switch (target.kind) {
        case MaintenanceTarget::Kind::Unit:
            // A unit target without a name is shown by its id, so unit 7 appears as "unit #7".
            return "unit " + (target.name.empty() ? "#" + std::to_string(target.unit) : target.name);
        case MaintenanceTarget::Kind::Group: return "group " + target.name;
        case MaintenanceTarget::Kind::Network: break;
    }
    return "all";
}

std::string SpanText(const MaintenancePeriod& period) {
    return TimeOfDayText(period.startMinute) + "-" + TimeOfDayText(period.endMinute);
}

std::string PeriodLine(const MaintenancePeriod& period) {
    const std::string when = period.weekly ? WeekdaysText(period.days) + " " + SpanText(period)
                                           : LocalTimeText(period.from, kTimeFormat) + ".." +
                                                 LocalTimeText(period.to, kTimeFormat);
    return std::to_string(period.number) + "\t" + TargetText(period.target) + "\t" + when + "\t" + period.comment +
           "\t" + period.by;
}

std::string PeriodJson(const MaintenancePeriod& period) {
    boost::json::object object;
    object["number"] = period.number;
    // The key itself tells the kind of target: unit_id with unit, group, or all. A reader should
    // test which key is present.
    switch (period.target.kind) {
        case MaintenanceTarget::Kind::Unit:
            object["unit_id"] = period.target.unit;
            object["unit"] = period.target.name;
            break;
        case MaintenanceTarget::Kind::Group: object["group"] = period.target.name; break;
        case MaintenanceTarget::Kind::Network: object["all"] = true; break;
    }
    if (period.weekly) {
        boost::json::array days;
        for (int day = 0; day < 7; ++day) {
            // Each set bit is turned into text alone, giving one array element per day. A mask of
            // 5 has bits 0 and 2 set and yields two elements.
            if (period.days & (1u << day)) days.emplace_back(WeekdaysText(static_cast<Weekdays>(1u << day)));
        }
        object["days"] = std::move(days);
        object["time"] = SpanText(period);
    } else {
        object["from"] = period.from;
        object["to"] = period.to;
    }
    object["comment"] = period.comment;
    object["by"] = period.by;
    return boost::json::serialize(object);
}

int RunList(const std::filesystem::path& station, const std::vector<std::string>& args, Prompter& prompter,
            std::ostream& out, std::ostream& err) {
    // A single extra word must be exactly --json. A station without periods prints nothing and
    // still succeeds.
    const bool json = args.size() == 2 && args[1] == "--json";
    if (args.size() > 2 || (args.size() == 2 && !json)) return Wrong(err, "maintenance list takes only --json");
    NodeList list(station, prompter, NodeList::Access::ReadOnly);
    if (!list.CatalogueLoaded()) return kExitError;
    for (const MaintenancePeriod& period : list.MaintenancePeriods())
        out << (json ? PeriodJson(period) : PeriodLine(period)) << "\n";
    return kExitOk;
}

int RunRemove(const std::filesystem::path& station, const std::vector<std::string>& args, Prompter& prompter,
              std::ostream& err) {
    if (args.size() != 2) return Wrong(err, "maintenance remove takes one number");
    int number = 0;
    const std::string& text = args[1];
    auto [stop, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text must be consumed, so "12x" is refused, as are blanks, a plus sign and a
    // number too large for int. A minus sign does parse, hence the separate test for values below
    // 1.
    if (ec != std::errc{} || stop != text.data() + text.size() || text.empty() || number <= 0)
        return Wrong(err, "not a period number: " + text);
    NodeList list(station, prompter, NodeList::Access::FilesOnly);
    if (!list.CatalogueLoaded()) return kExitError;
    return Refused(err, list.RemoveMaintenance(number), prompter);
}

}  // namespace

// Main asks this before running the command, to decide on the writer lock and the diagnostic log.
// It has to agree with the handlers that open the station with FilesOnly, so a new subcommand that
// stores something must be named here too. Only the first word counts; a malformed add is still
// treated as writing.
bool MaintenanceWrites(const std::vector<std::string>& args) {
    return !args.empty() && (args[0] == "add" || args[0] == "remove");
}

int RunMaintenance(const std::filesystem::path& station, const std::vector<std::string>& args, Prompter& prompter,
                   std::ostream& out, std::ostream& err) {
    if (args.empty()) return Wrong(err, "maintenance needs add, list or remove");
    if (args[0] == "add") return RunAdd(station, args, prompter, out, err);
    if (args[0] == "list") return RunList(station, args, prompter, out, err);
    if (args[0] == "remove") return RunRemove(station, args, prompter, err);
    return Wrong(err, "unknown maintenance command " + args[0]);
}

}  // namespace kestal
