#include "cli/cli_commands.h"

#include <ctime>
#include <map>
#include <memory>
#include <system_error>

#include "network/node_list.h"
#include "network/out_of_limits.h"
#include "platform/station_folder.h"

namespace kestal {

namespace {

void PrintRow(std::ostream& out, const std::vector<std::string>& fields) {
    for (size_t i = 0; i < fields.size(); ++i) out << (i ? "\t" : "") << fields[i];
    out << "\n";
}

}  // namespace

int RunUnits(const std::filesystem::path& station, Prompter& prompter, std::ostream& out) {
    NodeList list(station, prompter);
    if (!list.CatalogueLoaded()) return kExitError;
    std::map<int, int64_t> startTimes;
    const std::vector<int> ids = list.UnitIds();
    const std::vector<int64_t> times = list.units->StartTimes();
    for (size_t i = 0; i < ids.size() && i < times.size(); ++i) startTimes[ids[i]] = times[i];

    for (const GroupParam& group : list.groups) {
        out << group.name << "\n";
        for (const auto& [id, node] : group.nodes) {
            out << "  ";
            PrintRow(out, {node.name, node.ip, FormatStartTime(startTimes.count(id) ? startTimes[id] : 0)});
            const UnitPoller* poller = list.units->Find(id);
            if (!poller) continue;
            for (size_t i = 0; i < poller->Boards().size(); ++i) {
                out << "    ";
                PrintRow(out, {std::to_string(poller->Boards()[i].slot), list.GetBoardName(id, static_cast<int>(i))});
            }
        }
    }
    out.flush();
    return kExitOk;
}

int RunPoll(const std::filesystem::path& station, Prompter& prompter, std::ostream& out) {
    std::vector<LogRecord> records;
    {
        NodeList list(station, prompter);
        if (!list.CatalogueLoaded()) return kExitError;
        PollResult result = list.Poll();
        records = OutOfLimitRecords(list, result, FormatPollTime(std::time(nullptr)));
    }  // the node list writes its side files as it goes
    if (records.empty()) {
        out << kAllReadingsOk << "\n";
        out.flush();
        return kExitOk;
    }
    PrintRow(out, kLogColumns);
    for (const LogRecord& r : records) PrintRow(out, {r.unit, r.place, r.parameter, r.value, r.lower, r.upper, r.time});
    out.flush();
    return kExitOutOfLimits;
}

int RunImportMap(const std::filesystem::path& station, const std::filesystem::path& map, Prompter& prompter,
                 std::ostream& out) {
    size_t groupCount = 0;
    size_t unitCount = 0;
    {
        NodeList list(station, prompter);
        if (!list.ImportMap(map)) return kExitError;
        if (!list.SaveNodeList()) {
            prompter.Show("Не удалось записать список блоков в папку " + DataFolder(station).string(),
                          kCaptionMessage);
            return kExitError;
        }
        groupCount = list.groups.size();
        for (const GroupParam& group : list.groups) unitCount += group.nodes.size();
    }
    std::error_code ec;
    std::filesystem::remove(DataFolder(station) / "checked.ini", ec);
    out << "imported " << groupCount << " groups, " << unitCount << " units\n";
    out.flush();
    return kExitOk;
}

}  // namespace kestal
