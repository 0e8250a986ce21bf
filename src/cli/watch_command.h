#pragma once
// kestal-cli watch: a collector without a window. It polls the station every period (the window's
// timer period from data/timer.txt, or --every MINUTES) until a request to end (SIGTERM, SIGINT or
// SIGHUP, see StopSignals), holding the station's writer lock the whole time, and prints one line per
// poll:
//
//   <time>\tблоков N\tбез ответа S\tвне границ O\tне записано F
//
// A request that comes during a poll lets the poll end (it stores whole), then the files are written
// and the command ends; between polls it ends at once. Before each poll it checks that its lock still
// guards the station's data folder, and stops (without that poll) when the folder was moved away or
// replaced. Exit status: 0 ended by a signal, 1 the station could not be used (no catalogue, the lock
// held by another writer or lost with its folder), 2 wrong usage or no period.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "cli/stop_signals.h"
#include "platform/prompter.h"
#include "platform/station_lock.h"

namespace kestal {

int RunWatch(const std::filesystem::path& station, const std::vector<std::string>& args, Prompter& prompter,
             std::ostream& out, std::ostream& err, StopSignals& stop, StationLock& lock);

}  // namespace kestal
