#pragma once
// kestal-cli's graph and export commands: the history of a unit's board, drawn or exported over a
// period, with the same core operations and the same period checks as the window.
//
//   graph [OPTION]... UNIT SLOT PARAM START END FILE   one parameter (its catalogue name) as a PNG picture
//   export UNIT SLOT START END FILE.csv        every parameter of the board as CSV (the user's locale)
//
// The graph's options, anywhere among its arguments ("--" ends them), add to the plain picture what the
// graph window shows:
//   --title        the title the window gives it: unit, slot and board type, the labels, the period
//   --limits       PARAM's limits, when set, as dashed lines labelled with their values
//   --compare      PARAM over the same span one period earlier (a day for a span up to a day, a week up
//                  to a week, else the span's length), a thin grey line
//   --param NAME   one more parameter of the board, a line of its own colour (repeatable)
//   --svg          an SVG picture instead of a PNG one
//
// UNIT is the unit's name, SLOT the slot of a current or a former board. START and END are seconds since
// 1970 or local times "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS", from 1970 to the end of the year 9999.
// FILE must be named. Exit status: 0 written, 1 the period was refused or RRDtool or the file failed
// (told on the error output), 2 wrong arguments (a time outside those years, an empty FILE) or an
// unknown unit, slot or parameter.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/prompter.h"

namespace kestal {

// Seconds since 1970 from "<seconds>", "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS" (local time); none
// for any other text or a date that does not exist.
std::optional<int64_t> ParseTimeArgument(const std::string& text);

// What is wrong with the graph's arguments as a command line (an unknown option, a count other than
// six besides the options); "" when nothing is.
std::string GraphUsageProblem(const std::vector<std::string>& args);

// `args`: the options and UNIT SLOT PARAM START END FILE.
int RunGraph(const std::filesystem::path& station, const std::vector<std::string>& args, Prompter& prompter,
             std::ostream& err);

// `args`: UNIT SLOT START END FILE.
int RunExport(const std::filesystem::path& station, const std::vector<std::string>& args, Prompter& prompter,
              std::ostream& err);

}  // namespace kestal
