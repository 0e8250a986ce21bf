/*
 * Settles which folder the station works in: the command-line option comes first, then the
 * environment variable, then the executable's folder. The option is taken out of the arguments,
 * and the chosen path is made absolute and checked, being created if missing. The result carries
 * either a folder or an error text.
 */
#include "platform/station_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace kestal {

namespace fs = std::filesystem;

namespace {

// Takes the option's value out of `args`; nullopt when the option is absent.
std::optional<std::string> TakeStationOption(std::vector<std::string>& args, std::string& error) {
    std::optional<std::string> value;
    // The index stays put after an erase, since the next argument has moved into its place. With
    // the option given twice, the last value wins.
    for (size_t i = 0; i < args.size();) {
        const std::string& arg = args[i];
        if (arg == "--station") {
            if (i + 1 >= args.size()) {
                error = "Option --station needs a folder";
                args.erase(args.begin() + static_cast<long>(i));
                continue;
            }
            // The value is copied out before the erase destroys the element that holds it.
            value = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
        } else if (arg.rfind("--station=", 0) == 0) {
            value = arg.substr(10);
            args.erase(args.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    return value;
}

std::string CheckUsable(const fs::path& folder) {
    std::error_code ec;
    if (fs::exists(folder, ec) && !fs::is_directory(folder, ec))
        return "Station folder " + folder.string() + " is not a folder";
    fs::create_directories(folder, ec);
    if (ec) return "Cannot create station folder " + folder.string() + ": " + ec.message();
    if (::access(folder.c_str(), R_OK | W_OK | X_OK) != 0)
        return "Station folder " + folder.string() + " cannot be written";
    return {};
}

}  // namespace

fs::path ExecutableFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path(ec) : exe.parent_path();
}

fs::path DataFolder(const fs::path& station) { return station / "data"; }

StationFolderChoice ChooseStationFolder(std::vector<std::string>& args,
                                        const fs::path& executableFolder) {
    StationFolderChoice choice;
    std::optional<std::string> fromOption = TakeStationOption(args, choice.error);
    if (!choice.error.empty()) return choice;
    fs::path folder = executableFolder;
    // An empty value, as in "--station=", counts as not given and falls through to the environment
    // variable.
    if (fromOption && !fromOption->empty()) {
        folder = *fromOption;
    } else if (const char* env = std::getenv("KESTAL_STATION"); env && *env) {
        folder = env;
    }
    std::error_code ec;
    // A relative path is resolved against the current folder, so "a/../b" started in "/home"
    // becomes "/home/b".
    folder = fs::absolute(folder, ec).lexically_normal();
    choice.error = CheckUsable(folder);
    if (choice.error.empty()) choice.folder = folder;
    return choice;
}

}  // namespace kestal
