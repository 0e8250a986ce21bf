#pragma once
// kestal-cli's alarm journal commands. Both open data/journal.sqlite of the station alone: no unit is
// asked and no other file is read or written.
//
//   events [--since TIME] [--until TIME] [--unit NAME] [--active] [--unacked] [--json]
//       the events, oldest first: a header line and one tab-separated line per event (id, begin, end,
//       duration, unit, slot, board, parameter, kind, worst, lower, upper, state, marks), or with --json
//       one JSON object per line. TIME as graph and export take it. --unacked: those waiting for an
//       acknowledgement; --suppressed, --maintenance, --flapping: those with that mark.
//   ack ID... | ack --all
//       acknowledges the events named (or every one not yet acknowledged) in the operator's name.
//
// Exit status: 0 done, 1 the journal could not be read or written, 2 wrong arguments or an unknown id.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace kestal {

int RunEvents(const std::filesystem::path& station, const std::vector<std::string>& args, std::ostream& out,
              std::ostream& err);
int RunAck(const std::filesystem::path& station, const std::vector<std::string>& args, std::ostream& out,
           std::ostream& err);

}  // namespace kestal
