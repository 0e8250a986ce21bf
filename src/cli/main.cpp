// kestal-cli: the station's core on the command line, for servers, scripts and checks.
//
//   kestal-cli [--station DIR] units              the groups, units and boards
//   kestal-cli [--station DIR] poll               poll every unit, store the readings, list those
//                                                 outside their limits (or "OK!")
//   kestal-cli [--station DIR] import-map FILE    replace the network with a network map's
//   kestal-cli [--station DIR] limits ...         show or set limits (see limits_command.h)
//   kestal-cli [--station DIR] upstream ...       show or set the units others are reached through
//   kestal-cli [--station DIR] maintenance ...    maintenance periods (see maintenance_command.h)
//   kestal-cli [--station DIR] notify status|test notification channels (see notify_command.h)
//   kestal-cli [--station DIR] graph [OPTION]... UNIT SLOT PARAM START END FILE
//   kestal-cli [--station DIR] export UNIT SLOT START END FILE.csv
//
// The station folder is --station DIR, else $KESTAL_STATION, else the executable's folder.
#include <csignal>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/history_commands.h"
#include "cli/journal_commands.h"
#include "cli/limits_command.h"
#include "cli/maintenance_command.h"
#include "cli/notify_command.h"
#include "cli/printing_prompter.h"
#include "cli/stop_signals.h"
#include "cli/upstream_command.h"
#include "cli/watch_command.h"
#include "platform/diag_log.h"
#include "platform/process_memory.h"
#include "platform/station_folder.h"
#include "platform/station_lock.h"
#include "network/core_libraries.h"

namespace {

constexpr const char* kUsage =
    "usage: kestal-cli [--station DIR] COMMAND\n"
    "commands:\n"
    "  units            print the groups, units (address, start time) and boards (slot, name)\n"
    "  poll             poll every unit and store the readings, then print the readings outside\n"
    "                   their limits (seven tab-separated columns) or \"OK!\"\n"
    "  import-map FILE  replace the groups and units with those of a network map\n"
    "  limits UNIT SLOT                      the board's parameters: name, label, lower, upper limit\n"
    "  limits UNIT SLOT PARAM LOWER UPPER    set one limit of that board\n"
    "  limits --type TYPE PARAM LOWER UPPER  set one limit of a board type (name or index) and of\n"
    "                                        every board of that type\n"
    "  upstream                              the units and groups reached through another unit: the\n"
    "                                        unit (or \"группа: NAME\") and that unit, tab-separated\n"
    "  upstream UNIT UPSTREAM|--none         UNIT is reached through UPSTREAM (--none: no longer)\n"
    "  upstream --group GROUP UPSTREAM|--none\n"
    "                                        the same for every unit of GROUP without its own setting\n"
    "  maintenance add (--unit NAME | --group NAME | --all)\n"
    "                  (--from TIME --to TIME | --days DAYS --time HH:MM-HH:MM) [--comment TEXT]\n"
    "                   add a maintenance period (alarms quiet) and print its number; DAYS: mon..sun\n"
    "                   or пн..вс, comma-separated; an end before the start runs into the next day\n"
    "  maintenance list [--json]\n"
    "                   the periods: number, target, when, comment, who set it (tab-separated)\n"
    "  maintenance remove N\n"
    "                   remove period N\n"
    "  graph [OPTION]... UNIT SLOT PARAM START END FILE\n"
    "                   draw one parameter of a unit's board (current or former) over a period, as PNG;\n"
    "                   the options add what the graph window shows:\n"
    "                     --title       the title: unit, slot and board, the parameters, the period\n"
    "                     --limits      PARAM's limits, when set, as lines labelled with their values\n"
    "                     --compare     PARAM one period earlier, a thin grey line (a day for a span up\n"
    "                                   to a day, a week up to a week, else the span's own length)\n"
    "                     --param NAME  one more parameter, a line of its own colour (repeatable)\n"
    "                     --svg         an SVG picture instead of PNG\n"
    "  export UNIT SLOT START END FILE.csv\n"
    "                   write every parameter of a unit's board over a period as CSV\n"
    "                   START, END: seconds since 1970, or local \"YYYY-MM-DD HH:MM[:SS]\", up to 9999\n"
    "  events [--since TIME] [--until TIME] [--unit NAME] [--active] [--unacked] [--json]\n"
    "         [--suppressed | --maintenance | --flapping]\n"
    "                   print the alarm journal's events (tab-separated, or one JSON object per line);\n"
    "                   --unacked: those waiting for an acknowledgement (quiet events wait for none);\n"
    "                   the marks: silent through a silent upstream, begun under maintenance, flapping\n"
    "  ack ID... | ack --all\n"
    "                   acknowledge events of the alarm journal\n"
    "  notify status    the notification channels: kind, messages waiting, last delivery, last error\n"
    "  notify test CHANNEL\n"
    "                   send CHANNEL a test message now and print the destination's answer\n"
    "  watch [--every MINUTES]\n"
    "                   poll every period (the window's timer, or MINUTES) until SIGTERM, SIGINT or\n"
    "                   SIGHUP, one line per poll\n"
    "The station folder is --station DIR, else $KESTAL_STATION, else the program's folder.\n"
    "Exit status: 0 done, 1 failed, 2 wrong usage, 3 poll found readings outside their limits.\n";

int Usage(const std::string& problem) {
    if (!problem.empty()) std::cerr << "kestal-cli: " << problem << "\n";
    std::cerr << kUsage;
    return kestal::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    // A caching daemon that hangs up would end the program at the next write to its socket; ignored,
    // the write fails and the store writes the databases itself.
    std::signal(SIGPIPE, SIG_IGN);
    kestal::KeepFreedMemory();
    std::vector<std::string> args(argv + 1, argv + argc);
    kestal::StationFolderChoice choice = kestal::ChooseStationFolder(args, kestal::ExecutableFolder());
    if (!choice.error.empty()) {
        std::cerr << "kestal-cli: " << choice.error << "\n";
        return kestal::kExitUsage;
    }
    if (args.empty()) return Usage("no command given");
    const std::string command = args[0];
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kUsage;
        return kestal::kExitOk;
    }
    // graph counts its own arguments, among its options.
    const size_t expected = command == "import-map" ? 2 : command == "export" ? 6 : 1;
    const bool journalCommand = command == "events" || command == "ack";
    const bool watch = command == "watch";
    const bool maintenance = command == "maintenance";
    const bool notify = command == "notify";
    if (command != "units" && command != "poll" && command != "import-map" && command != "limits" &&
        command != "upstream" && command != "graph" && command != "export" && !journalCommand && !watch &&
        !maintenance && !notify)
        return Usage("unknown command " + command);
    if (command == "graph") {
        if (const std::string problem = kestal::GraphUsageProblem({args.begin() + 1, args.end()}); !problem.empty())
            return Usage(problem);
    } else if (command != "limits" && command != "upstream" && !journalCommand && !watch && !maintenance &&
               !notify && args.size() != expected) {
        return Usage("wrong number of arguments for " + command);
    }

    // Before any thread starts: a request to end lets the poll under way end and be stored.
    std::optional<kestal::StopSignals> stop;
    if (command == "poll" || watch) stop.emplace();

    const std::filesystem::path station = choice.folder;
    const bool writes = command == "poll" || command == "import-map" || watch || (command == "limits" && args.size() > 3) ||
                        (command == "upstream" && kestal::UpstreamSets({args.begin() + 1, args.end()})) ||
                        (maintenance && kestal::MaintenanceWrites({args.begin() + 1, args.end()}));
    if (!writes) {
        // A reading command creates nothing in the station folder, its log included; only the journal
        // (ack) is written.
        kestal::TurnOffDiagLog();
    } else {
        std::error_code ec;
        std::filesystem::create_directories(kestal::DataFolder(station), ec);
        kestal::SetUpDiagLog(kestal::DataFolder(station).string());
    }
    // One writer per station: a command that writes its files waits a moment for the window or
    // another command to finish, and otherwise leaves the station alone.
    std::optional<kestal::StationLock> lock;
    if (writes) {
        lock.emplace(kestal::DataFolder(station), "kestal-cli " + command, kestal::kWriterWait);
        if (!lock->Held()) {
            std::cerr << "kestal-cli: " << lock->RefusalText(station) << "\n";
            return kestal::kExitError;
        }
    }
    kestal::StartCoreLibraries();
    kestal::PrintingPrompter prompter(std::cerr);
    int status = kestal::kExitOk;
    if (command == "units") {
        status = kestal::RunUnits(station, prompter, std::cout);
    } else if (command == "limits") {
        status = kestal::RunLimits(station, {args.begin() + 1, args.end()}, prompter, std::cout, std::cerr);
    } else if (command == "upstream") {
        status = kestal::RunUpstream(station, {args.begin() + 1, args.end()}, prompter, std::cout, std::cerr);
    } else if (maintenance) {
        status = kestal::RunMaintenance(station, {args.begin() + 1, args.end()}, prompter, std::cout, std::cerr);
    } else if (notify) {
        status = kestal::RunNotify(station, {args.begin() + 1, args.end()}, prompter, std::cout, std::cerr);
    } else if (command == "poll") {
        status = kestal::RunPoll(station, prompter, std::cout, *stop);
    } else if (command == "graph") {
        status = kestal::RunGraph(station, {args.begin() + 1, args.end()}, prompter, std::cerr);
    } else if (watch) {
        status = kestal::RunWatch(station, {args.begin() + 1, args.end()}, prompter, std::cout, std::cerr, *stop, *lock);
    } else if (command == "events") {
        status = kestal::RunEvents(station, {args.begin() + 1, args.end()}, std::cout, std::cerr);
    } else if (command == "ack") {
        status = kestal::RunAck(station, {args.begin() + 1, args.end()}, std::cout, std::cerr);
    } else if (command == "export") {
        status = kestal::RunExport(station, {args.begin() + 1, args.end()}, prompter, std::cerr);
    } else {
        status = kestal::RunImportMap(station, args[1], prompter, std::cout);
    }
    kestal::StopCoreLibraries();
    return status;
}
