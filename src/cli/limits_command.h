#pragma once
// kestal-cli limits: the limits of a board, and setting one limit of a board or of a board type, on
// the node list's own operations (those the threshold dialog uses).
//
//   limits UNIT SLOT                      one line per parameter of the board: name, label, lower,
//                                         upper (tab-separated; numbers as the limit files hold them)
//   limits UNIT SLOT PARAM LOWER UPPER    sets that parameter's limit of that board
//   limits --type TYPE PARAM LOWER UPPER  sets that parameter's limit of the type and of every board of
//                                         the type in every unit
//
// UNIT is a unit's name, SLOT the slot of one of its current boards, PARAM a parameter's `name`, TYPE a
// board type's name or index. LOWER and UPPER must be decimal numbers as a whole ("C" locale). Anything
// unknown or not a number ends the command with kExitUsage and a message naming it; nothing is stored.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/prompter.h"

namespace kestal {

// `args`: the command's arguments after "limits". Messages about wrong arguments go to `err`.
int RunLimits(const std::filesystem::path& station, const std::vector<std::string>& args, Prompter& prompter,
              std::ostream& out, std::ostream& err);

}  // namespace kestal
