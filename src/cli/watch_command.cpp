#include "cli/watch_command.h"

#include <signal.h>

#include <charconv>
#include <chrono>
#include <csignal>
#include <ctime>
#include <optional>
#include <thread>

#include "cli/cli_commands.h"
#include "model/journal_event.h"
#include "network/node_list.h"
#include "network/poll_countdown.h"

namespace kestal {
namespace {

volatile std::sig_atomic_t stopAsked = 0;

void AskToStop(int) { stopAsked = 1; }

// SA_RESTART: a signal during a poll does not break the requests under way; the poll ends and the
// loop sees the flag.
void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = AskToStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

std::optional<int> PeriodMinutes(const std::filesystem::path& station, const std::vector<std::string>& args,
                                 std::ostream& err, bool& wrong) {
    if (args.size() == 2 && args[0] == "--every") {
        int minutes = 0;
        const auto [end, error] = std::from_chars(args[1].data(), args[1].data() + args[1].size(), minutes);
        if (error == std::errc() && end == args[1].data() + args[1].size() && minutes >= kMinPollPeriod &&
            minutes <= kMaxPollPeriod)
            return minutes;
        wrong = true;
        Wrong(err, "watch: --every takes whole minutes from 1 to 1440, not " + args[1]);
        return std::nullopt;
    }
    if (!args.empty()) {
        wrong = true;
        Wrong(err, "watch: the only option is --every MINUTES");
        return std::nullopt;
    }
    if (const std::optional<PollCountdown> timer = LoadTimerFile(TimerFilePath(station))) return timer->period;
    wrong = true;
    Wrong(err, "watch: no period: give --every MINUTES or start the window's timer");
    return std::nullopt;
}

std::string PollLine(const PollReport& report, size_t units) {
    int out = 0;
    for (const OutOfLimitRow& row : report.outOfLimits) out += row.kind == OutOfLimitRow::Kind::Reading ? 1 : 0;
    return LocalTimeText(report.time, "%Y-%m-%d %H:%M:%S") + "\tблоков " + std::to_string(units) + "\tбез ответа " +
           std::to_string(report.silentUnits.size()) + "\tвне границ " + std::to_string(out) + "\tне записано " +
           std::to_string(report.writeFailures.count);
}

}  // namespace

int RunWatch(const std::filesystem::path& station, const std::vector<std::string>& args, Prompter& prompter,
             std::ostream& out, std::ostream& err) {
    bool wrong = false;
    const std::optional<int> minutes = PeriodMinutes(station, args, err, wrong);
    if (!minutes) return kExitUsage;
    stopAsked = 0;
    CatchStopSignals();
    NodeList list(station, prompter);
    if (!list.CatalogueLoaded()) return kExitError;
    const auto period = std::chrono::minutes(*minutes);
    TickGate ticks;
    auto next = std::chrono::steady_clock::now();
    while (!stopAsked) {
        ticks.Admit(false);
        PollReport report = list.Poll();
        report.writeFailures.Add(list.Save());
        out << PollLine(report, list.UnitIds().size()) << std::endl;
        // A period that ran out while the poll ran is skipped, not made up for by a poll at once.
        next += period;
        while (next <= std::chrono::steady_clock::now()) {
            ticks.Admit(true);
            next += period;
        }
        while (!stopAsked && std::chrono::steady_clock::now() < next)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return kExitOk;
}

}  // namespace kestal
