#pragma once
// kestal-cli upstream: the units each unit, and each group, is reached through (upstream.ini), on the
// node list's own operations (those the unit and group dialogs use).
//
//   upstream                          one line per setting, tab-separated: the unit's name (or
//                                     "группа: NAME") and its upstream's name; units by id, then groups
//   upstream UNIT UPSTREAM            UNIT is reached through UPSTREAM
//   upstream UNIT --none              UNIT's own setting removed (its group's applies again)
//   upstream --group GROUP UPSTREAM   every unit of GROUP without a setting of its own is reached
//   upstream --group GROUP --none     through UPSTREAM; --none removes that
//
// UNIT and UPSTREAM are units by their name in the tree. An unknown unit or group, a unit as its own
// upstream, or a chain of upstreams that would close on itself ends the command with kExitUsage and a
// message on `err`; nothing is stored. A file that could not be written gives kExitError.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/prompter.h"

namespace kestal {

// `args`: the command's arguments after "upstream".
int RunUpstream(const std::filesystem::path& station, const std::vector<std::string>& args, Prompter& prompter,
                std::ostream& out, std::ostream& err);

// True when these arguments set something (the command then writes the station and takes its lock).
bool UpstreamSets(const std::vector<std::string>& args);

}  // namespace kestal
