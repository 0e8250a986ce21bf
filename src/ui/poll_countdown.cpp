/*
 * Counts down to the next poll in minutes and seconds, and keeps the period and the remaining time
 * in a text file that can be loaded again. Tick is called once a second and reports the end;
 * Restart then begins the next period.
 */
#include "ui/poll_countdown.h"

#include <fstream>

#include "platform/atomic_file.h"
#include "platform/station_folder.h"
#include "platform/text_file.h"

namespace kestal {

std::string FormatCountdown(int minutesLeft, int secondsLeft) {
    // 5 minutes and 7 seconds give "5:07".
    return std::to_string(minutesLeft) + ":" + (secondsLeft <= 9 ? "0" : "") + std::to_string(secondsLeft);
}

bool PollCountdown::Tick() {
    --secondsLeft;
    // Borrows a minute: 2:00 becomes 1:59. A period of 1 thus ends on the 60th tick, at 0:00.
    if (secondsLeft < 0 && minutesLeft > 0) {
        secondsLeft = 59;
        --minutesLeft;
    }
    return secondsLeft <= 0 && minutesLeft <= 0;
}

void PollCountdown::Restart() {
    minutesLeft = period;
    secondsLeft = 0;
}

std::filesystem::path TimerFilePath(const std::filesystem::path& stationFolder) {
    return DataFolder(stationFolder) / "timer.txt";
}

bool SaveTimerFile(const std::filesystem::path& file, const PollCountdown& countdown) {
    return WriteFileAtomically(file, std::to_string(countdown.period) + "\n" + countdown.Text());
}

std::optional<PollCountdown> LoadTimerFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string periodWord, countdownWord;
    // Two words parted by white space, as SaveTimerFile writes them: "10" and "9:59" for instance.
    if (!(in >> periodWord >> countdownWord)) return std::nullopt;

    const std::optional<int> period = ParseLeadingInt(periodWord);
    // A period outside the dialog's range would poll every second or never: the file is not the
    // station's.
    if (!period || *period < kMinPollPeriod || *period > kMaxPollPeriod) return std::nullopt;

    const size_t colon = countdownWord.find(':');
    const std::string minutesPart = countdownWord.substr(0, colon);
    // Without a colon the whole word serves for both parts.
    const std::string secondsPart = colon == std::string::npos ? countdownWord : countdownWord.substr(colon + 1);
    const std::optional<int> minutes = ParseLeadingInt(minutesPart);
    const std::optional<int> seconds = ParseLeadingInt(secondsPart);
    if (!minutes || !seconds) return std::nullopt;

    return PollCountdown{*period, *minutes, *seconds};
}

}  // namespace kestal
