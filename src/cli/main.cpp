// kestal-cli: the station's core on the command line, for servers, scripts and checks.
//
//   kestal-cli [--station DIR] units              the groups, units and boards
//   kestal-cli [--station DIR] poll               poll every unit, store the readings, list those
//                                                 outside their limits (or "OK!")
//   kestal-cli [--station DIR] import-map FILE    replace the network with a network map's
//   kestal-cli [--station DIR] limits ...         show or set limits (see limits_command.h)
//
// The station folder is --station DIR, else $KESTAL_STATION, else the executable's folder.
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/limits_command.h"
#include "cli/printing_prompter.h"
#include "platform/diag_log.h"
#include "platform/station_folder.h"
#include "snmp/snmp_library.h"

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
    "The station folder is --station DIR, else $KESTAL_STATION, else the program's folder.\n"
    "Exit status: 0 done, 1 failed, 2 wrong usage, 3 poll found readings outside their limits.\n";

int Usage(const std::string& problem) {
    if (!problem.empty()) std::cerr << "kestal-cli: " << problem << "\n";
    std::cerr << kUsage;
    return kestal::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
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
    const size_t expected = command == "import-map" ? 2 : 1;
    if (command != "units" && command != "poll" && command != "import-map" && command != "limits")
        return Usage("unknown command " + command);
    if (command != "limits" && args.size() != expected) return Usage("wrong number of arguments for " + command);

    const std::filesystem::path station = choice.folder;
    std::error_code ec;
    std::filesystem::create_directories(kestal::DataFolder(station), ec);
    kestal::SetUpDiagLog(kestal::DataFolder(station).string());
    kestal::StartSnmpLibrary();
    kestal::PrintingPrompter prompter(std::cerr);
    int status = kestal::kExitOk;
    if (command == "units") {
        status = kestal::RunUnits(station, prompter, std::cout);
    } else if (command == "limits") {
        status = kestal::RunLimits(station, {args.begin() + 1, args.end()}, prompter, std::cout, std::cerr);
    } else if (command == "poll") {
        status = kestal::RunPoll(station, prompter, std::cout);
    } else {
        status = kestal::RunImportMap(station, args[1], prompter, std::cout);
    }
    kestal::StopSnmpLibrary();
    return status;
}
