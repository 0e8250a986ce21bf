#pragma once
// The commands of kestal-cli, each on a station folder. They print their result on `out` and the core's
// messages through the Prompter, and return the process's exit status.
#include <filesystem>
#include <ostream>
#include <string>

#include "platform/prompter.h"

namespace kestal {

class StopSignals;

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitError = 1;      // the station could not do what was asked
inline constexpr int kExitUsage = 2;      // wrong command line or unusable station folder
inline constexpr int kExitOutOfLimits = 3;  // poll: some readings lie outside their limits

// Tells what was wrong with the command line on `err` ("kestal-cli: " and `problem`); kExitUsage.
int Wrong(std::ostream& err, const std::string& problem);

// The tree as text: each group, its units (name, address, start time or "N/A"), each unit's boards
// (slot, name reported by the unit), indented by two blanks a level, fields separated by tabs.
int RunUnits(const std::filesystem::path& station, Prompter& prompter, std::ostream& out);

// One poll, as the window's poll button does it: every unit read, every reading stored, the side
// files written; then the readings outside their limits as the grid's seven columns (a header line,
// then one tab-separated line per reading), or "OK!". A request to end (`stop`) that comes during the
// poll lets it end and be stored whole, and the command ends as usual; one that comes before the poll
// has begun ends the command without polling (kExitError).
int RunPoll(const std::filesystem::path& station, Prompter& prompter, std::ostream& out, StopSignals& stop);

// The map import command without the window: import the map, write the node list file, let the node
// list go (it writes its side files), remove the polled-board file so that every board is polled.
int RunImportMap(const std::filesystem::path& station, const std::filesystem::path& map, Prompter& prompter,
                 std::ostream& out);

}  // namespace kestal
