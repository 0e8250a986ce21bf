// The poll timer's countdown and its file, without a window.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "network/poll_countdown.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace kestal {
namespace {

TEST(PollCountdown, TextPadsSecondsUpToNine) {
    EXPECT_EQ(FormatCountdown(5, 3), "5:03");
    EXPECT_EQ(FormatCountdown(12, 45), "12:45");
    EXPECT_EQ(FormatCountdown(0, 9), "0:09");
    EXPECT_EQ(FormatCountdown(0, 10), "0:10");
    EXPECT_EQ(FormatCountdown(1439, 59), "1439:59");
}

TEST(PollCountdown, OneMinuteShowsFiftyNineAtOnceAndRunsOutAtTheSixtiethTick) {
    PollCountdown countdown{1, 0, 0};
    countdown.Restart();
    EXPECT_FALSE(countdown.Tick());
    EXPECT_EQ(countdown.Text(), "0:59");
    for (int tick = 2; tick < 60; ++tick) ASSERT_FALSE(countdown.Tick()) << tick;
    EXPECT_EQ(countdown.Text(), "0:01");
    EXPECT_TRUE(countdown.Tick());
    countdown.Restart();
    EXPECT_EQ(countdown.Text(), "1:00");
}

TEST(PollCountdown, ADayShows1439Minutes59) {
    PollCountdown countdown{1440, 0, 0};
    countdown.Restart();
    countdown.Tick();
    EXPECT_EQ(countdown.Text(), "1439:59");
}

// The seconds of a countdown read from a file may be any int: the least one is overdue, not a countdown of
// 68 years after wrapping round.
TEST(PollCountdown, TheLeastSecondsCountAsOverdue) {
    PollCountdown minutesLeft{5, 2, std::numeric_limits<int>::min()};
    EXPECT_FALSE(minutesLeft.Tick());
    EXPECT_EQ(minutesLeft.Text(), "1:59");
    PollCountdown noMinutesLeft{5, 0, std::numeric_limits<int>::min()};
    EXPECT_TRUE(noMinutesLeft.Tick());
}

TEST(PollCountdown, FileRoundTripHoldsPeriodAndCountdownWithoutFinalLineEnd) {
    testing::TempFolder station;
    const std::filesystem::path file = TimerFilePath(station.path());
    ASSERT_TRUE(SaveTimerFile(file, PollCountdown{7, 5, 3}));
    EXPECT_EQ(testing::ReadFileBytes(file), "7\n5:03");
    const std::optional<PollCountdown> loaded = LoadTimerFile(file);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->period, 7);
    EXPECT_EQ(loaded->minutesLeft, 5);
    EXPECT_EQ(loaded->secondsLeft, 3);
}

// Stopping the timer left its file behind, and the next start ran the countdown again.
TEST(PollCountdown, RemovingTheFileLeavesNoneAndFailsWhereNothingCanBeRemoved) {
    testing::TempFolder station;
    const std::filesystem::path file = TimerFilePath(station.path());
    ASSERT_TRUE(SaveTimerFile(file, PollCountdown{7, 5, 3}));
    EXPECT_TRUE(RemoveTimerFile(file));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(LoadTimerFile(file));
    EXPECT_TRUE(RemoveTimerFile(file)) << "no file is what stopping asks for";

    // Something in the file's place that cannot go stays, and says so.
    std::filesystem::create_directories(file / "inside");
    EXPECT_FALSE(RemoveTimerFile(file));
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST(PollCountdown, FileValuesAreTakenAsTheyAre) {
    struct Case {
        std::string content;
        int period, minutes, seconds;
    };
    const std::vector<Case> cases{
        {"10\n3:20", 10, 3, 20},
        {"10\r\n3:20\r\n", 10, 3, 20},
        {"10 3:20", 10, 3, 20},        // words, not lines
        {"10\n320", 10, 320, 320},     // no colon: both from the whole word
        {"1440\n5000:75", 1440, 5000, 75},
    };
    testing::TempFolder station;
    const std::filesystem::path file = TimerFilePath(station.path());
    for (const Case& c : cases) {
        testing::WriteFileBytes(file, c.content);
        const std::optional<PollCountdown> loaded = LoadTimerFile(file);
        ASSERT_TRUE(loaded) << c.content;
        EXPECT_EQ(loaded->period, c.period) << c.content;
        EXPECT_EQ(loaded->minutesLeft, c.minutes) << c.content;
        EXPECT_EQ(loaded->secondsLeft, c.seconds) << c.content;
    }
}

TEST(PollCountdown, MissingFileCountsAsAbsentAndADamagedOneNamesItsWrongLine) {
    testing::TempFolder station;
    const std::filesystem::path file = TimerFilePath(station.path());
    std::optional<FileDamage> damage;
    EXPECT_FALSE(LoadTimerFile(file, &damage));
    EXPECT_FALSE(damage) << "a missing file is no damaged one";

    struct Case {
        std::string content;
        int line;
    };
    const std::vector<Case> cases{
        {"", 1},           {"10", 2},          {"10\n", 2},         {"\n\n10", 4},
        {"ten\n3:20", 1},  {"10\nx:20", 2},    {"10\n3:", 2},       {"10\n:20", 2},
        {"0\n3:20", 1},    {"-5\n3:20", 1},    {"1441\n3:20", 1},   {"99999999999\n3:20", 1},
        {"10 x:20", 1},    // both words on the first line
    };
    for (const Case& c : cases) {
        testing::WriteFileBytes(file, c.content);
        damage.reset();
        EXPECT_FALSE(LoadTimerFile(file, &damage)) << '"' << c.content << '"';
        ASSERT_TRUE(damage) << '"' << c.content << '"';
        EXPECT_EQ(damage->line, c.line) << '"' << c.content << '"';
        EXPECT_FALSE(damage->what.empty());
    }
}

// Ticks that come while a poll runs are skipped, never queued, and each run of them is one warning in
// the diagnostic log. Before, they were skipped without a word.
TEST(TickGate, SkipsTheTicksOfARunningPollAndLogsEachRunOnce) {
    testing::LogCapture log;
    TickGate gate;
    struct Step {
        bool pollRuns;
        bool admitted;
        int skipped;
    };
    const Step steps[] = {{false, true, 0}, {true, false, 1}, {true, false, 2}, {true, false, 3},
                          {false, true, 0}, {false, true, 0}, {true, false, 1}, {false, true, 0}};
    int step = 0;
    for (const Step& s : steps) {
        EXPECT_EQ(gate.Admit(s.pollRuns), s.admitted) << "step " << step;
        EXPECT_EQ(gate.Skipped(), s.skipped) << "step " << step;
        ++step;
    }
    const std::string line = "Poll timer: a poll still runs; its ticks are skipped until it has ended";
    EXPECT_EQ(log.Messages(boost::log::trivial::warning), (std::vector<std::string>{line, line}));
}

}  // namespace
}  // namespace kestal
