#pragma once
// The station folder holds every file of the station: data/ (catalogue, node list, side files, log,
// timer), rrd/ (the databases, unless the operator moved them) and info/. By default it is the folder
// of the executable; the option "--station DIR" and the environment variable KESTAL_STATION override
// it, the option first. Nothing else in the program looks at the executable's location.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestal {

struct StationFolderChoice {
    std::filesystem::path folder;  // empty when `error` is set
    std::string error;             // a sentence for the operator, UTF-8
};

// Picks the station folder from the command line arguments, the environment and the executable's path
// (argv[0] as resolved by the caller), creates it when it is missing and checks that it is a writable
// folder. Removes "--station DIR" / "--station=DIR" from `args`, so front ends see only their own.
StationFolderChoice ChooseStationFolder(std::vector<std::string>& args,
                                        const std::filesystem::path& executableFolder);

// The folder of the running executable (/proc/self/exe).
std::filesystem::path ExecutableFolder();

// Subfolders of a station folder.
std::filesystem::path DataFolder(const std::filesystem::path& station);

}  // namespace kestal
