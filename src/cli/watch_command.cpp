/*
 * Polls the station at a fixed period until a stop request comes or the lock is lost, and prints a
 * line after each poll. The period is settled first, from the option or the timer file; the node
 * list is then opened once and serves all polls. A round checks the lock, polls, saves, prints and
 * waits for the next start. The stop request is looked for between rounds, so a poll under way is
 * finished and saved.
 */
#include "cli/watch_command.h"

#include <charconv>
#include <chrono>
#include <ctime>
#include <optional>

#include "cli/cli_commands.h"
#include "model/journal_event.h"
#include "network/node_list.h"
#include "network/poll_countdown.h"
#include "platform/station_folder.h"

namespace kestal {
namespace {

std::string FolderLostText(const std::filesystem::path& station) {
    return "Папка " + DataFolder(station).string() +
           " перемещена или заменена другой: опросы остановлены, чтобы станцию не изменяли две программы сразу.";
}

std::optional<int> PeriodMinutes(const std::filesystem::path& station, const std::vector<std::string>& args,
                                 std::ostream& err, bool& wrong) {
    if (args.size() == 2 && args[0] == "--every") {
        int minutes = 0;
        const auto [end, error] = std::from_chars(args[1].data(), args[1].data() + args[1].size(), minutes);
        // from_chars stops at the first character that is no digit, so "15m" would pass as 15
        // without the check that the whole text was read.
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
    // Only rows of kind Reading count towards the printed number of readings out of limits.
    for (const OutOfLimitRow& row : report.outOfLimits) out += row.kind == OutOfLimitRow::Kind::Reading ? 1 : 0;
    return LocalTimeText(report.time, "%Y-%m-%d %H:%M:%S") + "\tблоков " + std::to_string(units) + "\tбез ответа " +
           std::to_string(report.silentUnits.size()) + "\tвне границ " + std::to_string(out) + "\tне записано " +
           std::to_string(report.writeFailures.count);
}

}  // namespace

int RunWatch(const std::filesystem::path& station, const std::vector<std::string>& args, Prompter& prompter,
             std::ostream& out, std::ostream& err, StopSignals& stop, StationLock& lock) {
    bool wrong = false;
    const std::optional<int> minutes = PeriodMinutes(station, args, err, wrong);
    if (!minutes) return kExitUsage;
    NodeList list(station, prompter);
    if (!list.CatalogueLoaded()) return kExitError;
    const auto period = std::chrono::minutes(*minutes);
    TickGate ticks;
    // The steady clock keeps the rhythm when the system time is set forward or back.
    auto next = std::chrono::steady_clock::now();
    while (!stop.Asked()) {
        if (!lock.Keep()) {
            err << "kestal-cli: " << FolderLostText(station) << "\n";
            return kExitError;
        }
        ticks.Admit(false);
        PollReport report = list.Poll();
        // Failures of this save join those of the poll, so the line's last number covers both.
        report.writeFailures.Add(list.Save());
        // endl flushes, so whoever reads the output sees the line now and not when a buffer fills.
        out << PollLine(report, list.UnitIds().size()) << std::endl;
        // A period that ran out while the poll ran is skipped, not made up for by a poll at once.
        next += period;
        // With a period of 10 minutes and a poll from minute 0 to 23, `next` goes from 10 to 20 to
        // 30 and the next poll starts at minute 30.
        while (next <= std::chrono::steady_clock::now()) {
            ticks.Admit(true);
            next += period;
        }
        // The result can be dropped: a signal taken here is remembered, and the loop's condition
        // sees it.
        stop.WaitUntil(next);
    }
    return kExitOk;
}

}  // namespace kestal
