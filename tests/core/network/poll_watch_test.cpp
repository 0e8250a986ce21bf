// A poll that watches itself: a unit silent for three polls in a row is only probed and costs the poll
// nothing, and comes back to full polling once it answers (unitsim stopped and started again on its
// port); every poll's figures go to the station's own database, rrd/\station.rrd, read back with rrdtool.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <optional>

#include "core/network/test_station.h"
#include "network/node_list.h"
#include "network/out_of_limits.h"
#include "platform/codepage.h"
#include "support/recording_prompter.h"
#include "support/rrd_reading.h"
#include "support/rrdcached_process.h"
#include "support/unitsim_process.h"

namespace kestal {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::CrLf;
using testing::DataSources;
using testing::LastUpdate;
using testing::LoopbackAddress;
using testing::RecordingPrompter;
using testing::TestStation;
using testing::UnitSimProcess;
using Values = std::vector<std::string>;

std::string UnitConfig(int address, const std::string& boards) {
    return "[unit " + LoopbackAddress(address) + "]\ncommunity = public\nmodel = 7\n" + boards;
}
const std::string kBoardsA = "board 5 = ETH-8\nparam 5 .3.0 = 400\nparam 5 .4.0 = 3300\nparam 5 .5.0 = 4\n";
const std::string kBoardsB = "board 4 = ETH-8\nparam 4 .3.0 = 452\nparam 4 .4.0 = 3300\nparam 4 .5.0 = 8\n";

// Each try waits half a second and is tried once more: a silent unit costs a poll a second.
SnmpSettings Timing() {
    SnmpSettings settings = testing::FastSnmp();
    settings.timeout = 500ms;
    settings.retries = 1;
    return settings;
}

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

bool Silent(const PollReport& report, int id) {
    return std::count(report.silentUnits.begin(), report.silentUnits.end(), id) > 0;
}

class PollWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(simA_.ready()) << simA_.error();
        simB_.emplace(UnitConfig(1, kBoardsB));
        ASSERT_TRUE(simB_->ready()) << simB_->error();
        portB_ = simB_->port();
        station_.Write("data.ini", Utf8ToCp1251(CrLf({"[GroupNode]", "Север", "1",
                                                      LoopbackAddress(0) + ":" + std::to_string(simA_.port()),
                                                      "Узел А", "2", LoopbackAddress(1) + ":" + std::to_string(portB_),
                                                      "Узел Б"})));
    }
    // Polls with the clock a step on: rrdtool takes one update per file and second.
    PollReport Poll(NodeList& list) {
        now_ += 600;
        return list.Poll();
    }

    UnitSimProcess simA_{UnitConfig(0, kBoardsA)};
    std::optional<UnitSimProcess> simB_;
    int portB_ = 0;
    TestStation station_;
    RecordingPrompter prompter_;
    std::time_t now_ = std::time(nullptr);
};

TEST_F(PollWatchTest, AUnitSilentForThreePollsCostsNothingAndComesBackOnceItAnswers) {
    NodeList list(station_.path(), prompter_, Timing());
    list.SetClock([this] { return now_; });
    const PollReport first = Poll(list);
    ASSERT_FALSE(Silent(first, 2));
    const UnitReadings answered = first.readings.at(2);

    simB_->Stop();  // unit Б goes silent
    std::optional<UnitReadings> silentReadings;
    for (int poll = 2; poll <= 4; ++poll) {
        const Clock::time_point began = Clock::now();
        const PollReport report = Poll(list);
        EXPECT_GE(Seconds(began), 0.99) << "poll " << poll << " waits the silent unit's timeout out";
        EXPECT_TRUE(Silent(report, 2)) << poll;
        EXPECT_TRUE(report.probedUnits.empty()) << poll;
        EXPECT_GE(report.statistics.timeouts, 1u) << poll;
        EXPECT_GE(report.statistics.retries, 1u) << poll;
        if (!silentReadings) silentReadings = report.readings.at(2);
    }
    const Values storedSilent = LastUpdate(station_.rrd() / "Узел Б" / "4.rrd");

    // Silent for three polls: only probed, not waited for (half a try's wait at most). Before, this poll
    // waited a second again.
    const Clock::time_point began = Clock::now();
    const PollReport probed = Poll(list);
    EXPECT_LT(Seconds(began), 0.5) << "the probe's timeout is not waited for";
    EXPECT_EQ(probed.probedUnits, std::vector<int>{2});
    EXPECT_TRUE(Silent(probed, 2));
    EXPECT_FALSE(Silent(probed, 1));
    // Its readings are stored and listed as any silent unit's.
    EXPECT_EQ(probed.readings.at(2), *silentReadings);
    EXPECT_EQ(LastUpdate(station_.rrd() / "Узел Б" / "4.rrd"), storedSilent);
    const std::vector<LogRecord> rows = GridTexts(probed.outOfLimits);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].unit, "Узел Б");
    EXPECT_EQ(rows[0].parameter, kNoAnswer);
    EXPECT_EQ(probed.statistics.timeouts, 0u);
    EXPECT_EQ(probed.statistics.retries, 0u);
    EXPECT_LT(probed.statistics.duration, 0.5);

    // Unit Б is back: the probe answered brings it back to full polling in this poll or the next.
    simB_.reset();
    simB_.emplace(UnitConfig(1, kBoardsB), portB_);
    ASSERT_TRUE(simB_->ready()) << simB_->error();
    PollReport back = Poll(list);
    EXPECT_EQ(back.probedUnits, std::vector<int>{2}) << "silent for three polls: probed first";
    if (Silent(back, 2)) {
        // The probe's answer came after this poll's asking: the next poll asks the unit in full.
        back = Poll(list);
        EXPECT_TRUE(back.probedUnits.empty());
    }
    EXPECT_FALSE(Silent(back, 2));
    EXPECT_EQ(back.readings.at(2), answered);
    EXPECT_EQ(LastUpdate(station_.rrd() / "Узел Б" / "4.rrd"), (Values{"45.2", "3.3", "8"}));
}

// Every poll writes its figures to rrd/\station.rrd: duration, units asked, answered and silent, requests
// sent, retried and timed out, databases written. Before, the station kept nothing of its polls.
TEST_F(PollWatchTest, TheStationDatabaseHoldsEachPollsFigures) {
    NodeList list(station_.path(), prompter_, Timing());
    list.SetClock([this] { return now_; });
    const std::filesystem::path database = station_.rrd() / "\\station.rrd";
    EXPECT_EQ(list.StationDbPath(), database);
    const PollReport first = Poll(list);
    EXPECT_EQ(DataSources(database),
              (Values{"duration", "asked", "answered", "silent", "requests", "retries", "timeouts", "databases"}));
    const PollStatistics& f = first.statistics;
    EXPECT_EQ(f.unitsAsked, 2);
    EXPECT_EQ(f.unitsAnswered, 2);
    EXPECT_EQ(f.unitsSilent, 0);
    EXPECT_EQ(f.databasesWritten, 2);
    EXPECT_EQ(f.timeouts, 0u);
    EXPECT_GE(f.requests, 10u);  // per unit at least: model, boards, names, readings, up time
    Values stored = LastUpdate(database);
    ASSERT_EQ(stored.size(), 8u);
    EXPECT_NEAR(std::stod(stored[0]), f.duration, 0.001);
    EXPECT_EQ(Values(stored.begin() + 1, stored.end()),
              (Values{"2", "2", "0", std::to_string(f.requests), "0", "0", "2"}));

    simB_->Stop();
    const PollReport second = Poll(list);
    stored = LastUpdate(database);
    ASSERT_EQ(stored.size(), 8u);
    EXPECT_EQ(Values(stored.begin() + 1, stored.end()),
              (Values{"2", "1", "1", std::to_string(second.statistics.requests), "1", "1", "2"}));
    EXPECT_GE(std::stod(stored[0]), 0.99) << "the silent unit's two tries of half a second";
    EXPECT_TRUE(prompter_.records.empty());
}

// With a caching daemon the station's figures go through it, as the units' readings do.
TEST_F(PollWatchTest, TheStationDatabaseIsWrittenThroughTheCachingDaemon) {
    testing::RrdCachedProcess daemon;
    ASSERT_TRUE(daemon.ready());
    station_.Write("store.ini", "rrdcached=" + daemon.address() + "\n");
    NodeList list(station_.path(), prompter_, Timing());
    list.SetClock([this] { return now_; });
    const PollReport report = Poll(list);
    const std::filesystem::path database = list.StationDbPath();
    EXPECT_EQ(LastUpdate(database), Values(8, "U")) << "held by the daemon, not yet in the file";
    ASSERT_TRUE(list.FlushForRead(database));
    const Values stored = LastUpdate(database);
    ASSERT_EQ(stored.size(), 8u);
    EXPECT_EQ(Values(stored.begin() + 1, stored.end()),
              (Values{"2", "2", "0", std::to_string(report.statistics.requests), "0", "0", "2"}));
    EXPECT_EQ(report.writeFailures.count, 0);
}

// A unit may be named station.rrd: its folder is rrd/station.rrd, and the station's figures are in
// rrd/\station.rrd beside it. Before, the two shared that name and every poll failed. The figures an
// earlier version left in rrd/station.rrd are kept, under the new name, once the unit needs the old one.
TEST_F(PollWatchTest, AUnitNamedStationRrdIsStoredBesideThePollFigures) {
    const auto nodeList = [this](bool withStationRrd) {
        std::initializer_list<std::string> both = {"[GroupNode]", "Север", "1",
                                                   LoopbackAddress(0) + ":" + std::to_string(simA_.port()),
                                                   "station.rrd", "2",
                                                   LoopbackAddress(1) + ":" + std::to_string(portB_), "Узел Б"};
        std::initializer_list<std::string> one = {"[GroupNode]", "Север", "2",
                                                  LoopbackAddress(1) + ":" + std::to_string(portB_), "Узел Б"};
        return Utf8ToCp1251(CrLf(withStationRrd ? both : one));
    };
    for (const bool earlier : {false, true}) {
        TestStation station;
        std::optional<std::time_t> earlierPoll;
        if (earlier) {
            // An earlier version's figures of a poll, where it kept them.
            station.Write("data.ini", nodeList(false));
            NodeList list(station.path(), prompter_, Timing());
            list.SetClock([this] { return now_; });
            earlierPoll = Poll(list).time;
        }
        if (earlier) std::filesystem::rename(station.rrd() / "\\station.rrd", station.rrd() / "station.rrd");
        station.Write("data.ini", nodeList(true));
        NodeList list(station.path(), prompter_, Timing());
        list.SetClock([this] { return now_; });
        EXPECT_EQ(list.StationDbPath(), station.rrd() / "\\station.rrd");
        if (earlier) {
            ASSERT_TRUE(list.RecordedLastPoll());
            EXPECT_EQ(list.RecordedLastPoll()->time, *earlierPoll);
        }
        const PollReport report = Poll(list);
        EXPECT_EQ(report.writeFailures.count, 0) << earlier << " " << report.writeFailures.first;
        EXPECT_EQ(LastUpdate(station.rrd() / "station.rrd" / "5.rrd"), (Values{"40", "3.3", "4"})) << earlier;
        const Values stored = LastUpdate(station.rrd() / "\\station.rrd");
        ASSERT_EQ(stored.size(), 8u) << earlier;
        EXPECT_EQ(Values(stored.begin() + 1, stored.end()),
                  (Values{"2", "2", "0", std::to_string(report.statistics.requests), "0", "0", "2"}))
            << earlier;
    }
    EXPECT_TRUE(prompter_.records.empty());
}

TEST_F(PollWatchTest, AReadOnlyListWritesNoStationDatabase) {
    NodeList list(station_.path(), prompter_, Timing(), NodeList::Access::ReadOnly);
    list.Poll();
    EXPECT_FALSE(std::filesystem::exists(station_.rrd() / "\\station.rrd"));
}

}  // namespace
}  // namespace kestal
