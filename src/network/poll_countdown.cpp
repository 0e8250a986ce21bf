/*
 * Counts down to the next poll and keeps that countdown in a small text file. Tick takes off one
 * second and tells when the poll is due, Restart goes back to the full period, and TickGate turns
 * ticks away while a poll runs. SaveTimerFile writes the period on one line and the countdown on
 * the next; LoadTimerFile takes both back as words and names the line of what it cannot accept.
 */
#include "network/poll_countdown.h"

#include <cctype>
#include <limits>
#include <system_error>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/station_folder.h"
#include "platform/text_file.h"

namespace kestal {

namespace {

struct Word {
    std::string text;
    int line = 1;  // 1-based line it stands on
};

// The first two whitespace-separated words of `text`.
std::vector<Word> FirstTwoWords(const std::string& text) {
    std::vector<Word> words;
    int line = 1;
    size_t i = 0;
    while (i < text.size() && words.size() < 2) {
        // isspace is undefined for a negative char, which bytes above 127 can be; hence the cast.
        if (std::isspace(static_cast<unsigned char>(text[i]))) {
            if (text[i] == '\n') ++line;
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        words.push_back({text.substr(start, i - start), line});
    }
    return words;
}

constexpr const char* kPeriodExpected = "ожидался период опроса от 1 до 1440 минут";
constexpr const char* kCountdownExpected = "ожидалось время до опроса в виде минуты:секунды";

}  // namespace

std::string FormatCountdown(int minutesLeft, int secondsLeft) {
    return std::to_string(minutesLeft) + ":" + (secondsLeft <= 9 ? "0" : "") + std::to_string(secondsLeft);
}

bool PollCountdown::Tick() {
    // A timer file may give any int; the least one is overdue already and must not wrap round.
    if (secondsLeft > std::numeric_limits<int>::min()) --secondsLeft;
    // Borrows a minute: 2:00 drops to -1 seconds and becomes 1:59. With no minutes left the
    // seconds stay negative.
    if (secondsLeft < 0 && minutesLeft > 0) {
        secondsLeft = 59;
        --minutesLeft;
    }
    // Stays true on later ticks until Restart, since neither part rises again by itself.
    return secondsLeft <= 0 && minutesLeft <= 0;
}

void PollCountdown::Restart() {
    minutesLeft = period;
    secondsLeft = 0;
}

bool TickGate::Admit(bool pollRuns) {
    if (!pollRuns) {
        skipped_ = 0;
        return true;
    }
    // Only the first skipped tick of a run is logged; a tick that finds no poll running resets the
    // count.
    if (skipped_++ == 0)
        DIAG_LOG(log_, warning) << "Poll timer: a poll still runs; its ticks are skipped until it has ended";
    return false;
}

std::filesystem::path TimerFilePath(const std::filesystem::path& stationFolder) {
    return DataFolder(stationFolder) / kTimerFileName;
}

bool SaveTimerFile(const std::filesystem::path& file, const PollCountdown& countdown) {
    return WriteFileAtomically(file, std::to_string(countdown.period) + "\n" + countdown.Text());
}

bool RemoveTimerFile(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::remove(file, error);
    // A file that was not there counts as removed, because remove sets no error for it.
    return !error;
}

std::optional<PollCountdown> LoadTimerFile(const std::filesystem::path& file,
                                           std::optional<FileDamage>* damage) {
    const std::optional<std::string> read = ReadWholeFile(file);
    // Leaves damage untouched, so the caller can tell a file that could not be read from one with
    // bad content.
    if (!read) return std::nullopt;
    const std::string& text = *read;

    const auto damaged = [damage](int line, const char* what) -> std::optional<PollCountdown> {
        if (damage) *damage = FileDamage{line, what};
        return std::nullopt;
    };
    const std::vector<Word> words = FirstTwoWords(text);
    if (words.empty()) return damaged(1, kPeriodExpected);

    const std::optional<int> period = ParseLeadingInt(words[0].text);
    // A period outside the dialog's range would poll every second or never: the file is not the
    // station's.
    if (!period || *period < kMinPollPeriod || *period > kMaxPollPeriod)
        return damaged(words[0].line, kPeriodExpected);
    if (words.size() < 2) return damaged(words[0].line + 1, kCountdownExpected);

    const std::string& countdownWord = words[1].text;
    const size_t colon = countdownWord.find(':');
    const std::string minutesPart = countdownWord.substr(0, colon);
    // Without a colon the whole word serves as both parts, so a lone 7 means 7 minutes and 7
    // seconds.
    const std::string secondsPart = colon == std::string::npos ? countdownWord : countdownWord.substr(colon + 1);
    const std::optional<int> minutes = ParseLeadingInt(minutesPart);
    const std::optional<int> seconds = ParseLeadingInt(secondsPart);
    if (!minutes || !seconds) return damaged(words[1].line, kCountdownExpected);

    // The countdown's range is not checked, as Tick copes with odd values: 0:90 is due after 90
    // ticks, 0:-5 at the next one.
    return PollCountdown{*period, *minutes, *seconds};
}

}  // namespace kestal
