#pragma once
// Runs a program for a test and collects what it wrote: no shell, arguments passed as they are, the
// output captured in files of a temporary folder. The wait is bounded: a program still running at the
// deadline is killed (and reported as such), so a hanging program never hangs the test.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestal::testing {

struct ProcessResult {
    int status = -1;       // the exit status; -1 when it did not exit normally
    bool timedOut = false;
    std::string out;       // standard output
    std::string err;       // standard error
    // With a signal sent: how long the program ran on after it, until it ended.
    std::chrono::milliseconds afterSignal{-1};
};

// A signal sent to the program once it has run for `after` and, when `when` is given, as soon as
// `when` holds after that (asked every 20 ms, within the run's timeout).
struct SignalAt {
    std::chrono::milliseconds after;
    int signal;
    std::function<bool()> when = {};
};

// `environment`: "NAME=value" entries set for the program on top of the test's own environment.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         std::chrono::milliseconds timeout = std::chrono::seconds(120),
                         const std::vector<std::string>& environment = {},
                         std::optional<SignalAt> signal = std::nullopt);

}  // namespace kestal::testing
