#pragma once
// kestal-cli maintenance: the station's maintenance periods (data/maintenance.ini), on the node list's
// own operations (those the maintenance dialog uses).
//
//   maintenance add (--unit NAME | --group NAME | --all)
//                   (--from TIME --to TIME | --days DAYS --time HH:MM-HH:MM) [--comment TEXT]
//       adds a period in the operator's name and prints its number. TIME as graph and export take it;
//       DAYS comma-separated mon..sun or пн..вс; a time whose end lies before its start runs across
//       midnight into the next day.
//   maintenance list [--json]
//       one line per period, tab-separated: number, target ("unit NAME", "group NAME" or "all"), when
//       ("YYYY-MM-DD HH:MM..YYYY-MM-DD HH:MM", or "fri,sat 22:00-02:00"), comment, who set it; or one
//       JSON object per line. Writes nothing.
//   maintenance remove N
//       removes period N.
//
// Exit status: 0 done, 1 the file could not be written, 2 wrong arguments, an unknown unit, group or
// number, or times that cannot be used (told on the error output; nothing is stored).
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/prompter.h"

namespace kestal {

// True for the forms that change the file (add, remove): they take the station's lock.
bool MaintenanceWrites(const std::vector<std::string>& args);

// `args`: the command's arguments after "maintenance".
int RunMaintenance(const std::filesystem::path& station, const std::vector<std::string>& args, Prompter& prompter,
                   std::ostream& out, std::ostream& err);

}  // namespace kestal
