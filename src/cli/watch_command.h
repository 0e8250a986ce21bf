#pragma once
// kestal-cli watch: a collector without a window. It polls the station every period (the window's
// timer period from data/timer.txt, or --every MINUTES) until SIGTERM or SIGINT, holding the station's
// writer lock the whole time, and prints one line per poll:
//
//   <time>\tблоков N\tбез ответа S\tвне границ O\tне записано F
//
// A signal that comes during a poll lets the poll end (it stores whole), then the files are written
// and the command ends; between polls it ends at once. Exit status: 0 ended by a signal, 1 the
// station could not be used (no catalogue, the lock held by another writer), 2 wrong usage or no
// period.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/prompter.h"

namespace kestal {

int RunWatch(const std::filesystem::path& station, const std::vector<std::string>& args, Prompter& prompter,
             std::ostream& out, std::ostream& err);

}  // namespace kestal
