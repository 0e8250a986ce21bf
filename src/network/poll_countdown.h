#pragma once
// The poll timer's countdown and the file that lets a running countdown survive a restart.
//
// The countdown counts whole minutes and the seconds within the minute; the main window ticks it once a
// second and polls when it runs out, then starts it again from the full period. Its text is the
// minutes in decimal, a colon and the seconds with a leading "0" up to 9 ("5:03", "12:45").
//
// Timer file: "<station>/data/timer.txt", two lines: the period in minutes, then the countdown text
// without a line end. It exists only while the timer runs (or ran when the program ended): stopping
// the timer removes it, so that the next start leaves the timer stopped. A file that cannot be read as
// such (empty, a word missing, a word that is not a number, a period outside 1 to 1440) is damaged: the
// timer stays stopped, and the reader says which line is wrong.
//
// No toolkit here: plain values and one file.
#include <filesystem>
#include <optional>
#include <string>

#include "network/file_damage.h"
#include "platform/diag_log.h"

namespace kestal {

inline constexpr const char* kTimerFileName = "timer.txt";
inline constexpr int kMinPollPeriod = 1;     // minutes
inline constexpr int kMaxPollPeriod = 1440;  // minutes, one day

// "M:SS" from the minutes and the seconds left, as the status line and the timer file show it.
std::string FormatCountdown(int minutesLeft, int secondsLeft);

struct PollCountdown {
    int period = 0;       // minutes between polls
    int minutesLeft = 0;  // whole minutes of the countdown
    int secondsLeft = 0;  // seconds within the minute

    // One second passes. True when the countdown has run out: time to poll.
    bool Tick();
    // The full period again, from its first second.
    void Restart();
    std::string Text() const { return FormatCountdown(minutesLeft, secondsLeft); }
};

// The ticks of a poll timer that come while a poll still runs (one the timer started, or any other):
// each is skipped, never queued to run after the poll, and a run of them is told in the diagnostic log
// once, at its first tick, as a warning. The window's timer (a tick a second: the countdown stands
// still while a poll runs) and `kestal-cli watch` (a tick a period) both go through it.
class TickGate {
public:
    // A tick came. True when it may do its work (no poll runs); false when it is skipped.
    bool Admit(bool pollRuns);
    // The ticks skipped in the current run (0 once a tick was admitted).
    int Skipped() const { return skipped_; }

private:
    int skipped_ = 0;
    DiagLogger log_;
};

std::filesystem::path TimerFilePath(const std::filesystem::path& stationFolder);

// Writes the file anew (atomically); false when it could not be written.
bool SaveTimerFile(const std::filesystem::path& file, const PollCountdown& countdown);

// Removes the file (one unlink: the file is there whole or not at all). True when no file is left,
// also when there was none.
bool RemoveTimerFile(const std::filesystem::path& file);

// The countdown the file records; nothing when it is missing or cannot be read as a timer file, and
// then, for a file that is there but damaged, its first wrong line in `damage` (when given). The
// minutes and seconds are taken as they are: a second word without a colon gives both from the whole
// word.
std::optional<PollCountdown> LoadTimerFile(const std::filesystem::path& file,
                                           std::optional<FileDamage>* damage = nullptr);

}  // namespace kestal
