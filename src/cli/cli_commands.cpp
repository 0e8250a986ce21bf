#include "cli/cli_commands.h"

#include <map>

#include "cli/stop_signals.h"
#include "network/node_list.h"
#include "network/out_of_limits.h"
#include "platform/station_folder.h"

namespace kestal {

// Returns the usage status so that a command can report and leave in one statement, return
// Wrong(...).
int Wrong(std::ostream& err, const std::string& problem) {
    err << "kestal-cli: " << problem << "\n";
    return kExitUsage;
}

namespace {

void PrintRow(std::ostream& out, const std::vector<std::string>& fields) {
    for (size_t i = 0; i < fields.size(); ++i) out << (i ? "\t" : "") << fields[i];
    out << "\n";
}

}  // namespace

int RunUnits(const std::filesystem::path& station, Prompter& prompter, std::ostream& out) {
    NodeList list(station, prompter, NodeList::Access::ReadOnly);
    if (!list.CatalogueLoaded()) return kExitError;
    list.Discover();
    std::map<int, int64_t> startTimes = list.StartTimes();
    for (const GroupParam& group : list.Groups()) {
        out << group.name << "\n";
        for (const auto& [id, node] : group.nodes) {
            out << "  ";
            // A unit without an entry in the map is formatted from 0. The count test comes first
            // because startTimes[id] alone would insert an entry.
            PrintRow(out, {node.name, node.ip, FormatStartTime(startTimes.count(id) ? startTimes[id] : 0)});
            for (const UnitBoard& board : list.Boards(id)) {
                out << "    ";
                PrintRow(out, {std::to_string(board.slot), list.BoardName(id, board.slot)});
            }
        }
    }
    out.flush();
    return kExitOk;
}

namespace {

constexpr const char* kNothingToPoll = "Нет блоков для опроса.";
constexpr const char* kStoppedBeforePoll = "Опрос не начат: получен сигнал завершения.";

}  // namespace

int RunPoll(const std::filesystem::path& station, Prompter& prompter, std::ostream& out, StopSignals& stop) {
    std::vector<LogRecord> records;
    WriteFailures failures;
    {
        NodeList list(station, prompter);
        if (!list.CatalogueLoaded()) return kExitError;
        // "OK!" says that every reading lies within its limits, never that nothing was polled.
        if (list.UnitIds().empty()) {
            out << kNothingToPoll << "\n";
            out.flush();
            return kExitOk;
        }
        if (stop.Asked()) {
            prompter.Show(kStoppedBeforePoll, kCaptionMessage);
            return kExitError;
        }
        list.AwaitProbeAnswers(true);  // no later poll of this process would take them in
        PollReport report = list.Poll();
        records = GridTexts(report.outOfLimits);
        failures = std::move(report.writeFailures);
        // What the list writes as it goes (comments, polled boards, limits, board records) counts too.
        failures.Add(list.Save());
        // The poll's messages go out before the process ends, for a bounded while; what is left waits
        // in the journal for the next run that has the station.
        list.AwaitNotices();
    }
    if (!records.empty()) {
        PrintRow(out, kLogColumns);
        for (const LogRecord& r : records) PrintRow(out, {r.unit, r.place, r.parameter, r.value, r.lower, r.upper, r.time});
    } else if (failures.count == 0) {
        out << kAllReadingsOk << "\n";  // never when something could not be stored
    }
    out.flush();
    if (failures.count > 0) {
        prompter.Show(WriteFailuresText(failures), kCaptionWarning);
        return kExitError;
    }
    return records.empty() ? kExitOk : kExitOutOfLimits;
}

int RunImportMap(const std::filesystem::path& station, const std::filesystem::path& map, Prompter& prompter,
                 std::ostream& out) {
    size_t groupCount = 0;
    size_t unitCount = 0;
    {
        NodeList list(station, prompter, NodeList::Access::FilesOnly);
        if (!list.ImportMap(map)) return kExitError;
        groupCount = list.Groups().size();
        for (const GroupParam& group : list.Groups()) unitCount += group.nodes.size();
    }  // the node list removes the polled-board file as it goes, so that every board is polled
    out << "imported " << groupCount << " groups, " << unitCount << " units\n";
    out.flush();
    return kExitOk;
}

}  // namespace kestal
