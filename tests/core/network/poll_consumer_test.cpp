// A consumer registered with the list receives every poll's outcome, whole, after the consumers the
// list has of its own; one that fails is counted and named, and the consumers after it still run.
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/network/test_station.h"
#include "network/node_list.h"
#include "network/poll/poll_consumer.h"
#include "platform/codepage.h"
#include "support/recording_prompter.h"
#include "support/unitsim_process.h"

namespace kestal {
namespace {

using testing::CrLf;
using testing::FastSnmp;
using testing::LoopbackAddress;
using testing::RecordingPrompter;
using testing::TestStation;
using testing::UnitSimProcess;

// Unit 1: a power board in slot 2 and a switch in slot 5, started an hour ago. Unit 2: never answers.
std::string Config() {
    return "[unit " + LoopbackAddress(0) + "]\ncommunity = public\nmodel = 7\nuptime = 360000\n"
           "board 2 = PSU-48\nparam 2 .3.0 = 480\nparam 2 .4.0 = 121\nparam 2 .5.0 = 250\nparam 2 .6.0 = 315\n"
           "param 2 .7.0 = 3000\n"
           "board 5 = ETH-8\nparam 5 .3.0 = 400\nparam 5 .4.0 = 3300\nparam 5 .5.0 = 4\n"
           "[unit " + LoopbackAddress(1) + "]\ncommunity = public\nmodel = 7\nsilent = yes\n"
           "board 1 = PSU-48\nparam 1 .3.0 = 500\nparam 1 .4.0 = 120\nparam 1 .5.0 = 50\nparam 1 .6.0 = 250\n"
           "param 1 .7.0 = 1000\n";
}

// Keeps what it was handed, and what the report held by then.
class KeepingConsumer : public PollConsumer {
public:
    void Consume(const PollOutcome& outcome, PollReport& report) override {
        outcomes.push_back(outcome);
        storedBoardsSeen = report.storedBoards;
        databasesWrittenSeen = report.statistics.databasesWritten;
    }
    std::string Name() const override { return "the test's consumer"; }

    std::vector<PollOutcome> outcomes;
    PolledSlots storedBoardsSeen;
    int databasesWrittenSeen = -1;
};

class FailingConsumer : public PollConsumer {
public:
    void Consume(const PollOutcome&, PollReport&) override { throw std::runtime_error("no room for it"); }
    std::string Name() const override { return "the failing consumer"; }
};

class PollConsumerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.ready()) << sim.error();
        auto address = [this](int i) { return LoopbackAddress(i) + ":" + std::to_string(sim.port()); };
        station.Write("data.ini", Utf8ToCp1251(CrLf({"[GroupNode]", "Север", "1", address(0), "Узел А",
                                                     "2", address(1), "Узел Б"})));
    }

    UnitSimProcess sim{Config()};
    TestStation station;
    RecordingPrompter prompter;
};

TEST_F(PollConsumerTest, ReceivesTheWholeOutcomeOfEachPollAfterTheListsOwnConsumers) {
    NodeList list(station.path(), prompter, FastSnmp());
    const std::time_t now = std::time(nullptr);
    list.SetClock([now] { return now; });
    auto consumer = std::make_shared<KeepingConsumer>();
    list.AddPollConsumer(consumer);

    const PollReport report = list.Poll();

    ASSERT_EQ(consumer->outcomes.size(), 1u);
    const PollOutcome& outcome = consumer->outcomes[0];
    EXPECT_EQ(outcome.time, now);
    EXPECT_EQ(outcome.time, report.time);
    // Each unit's answer or silence, and the readings of the boards of the unit that answered.
    EXPECT_EQ(outcome.silentUnits, std::vector<int>{2});
    EXPECT_TRUE(outcome.Silent(2));
    EXPECT_FALSE(outcome.Silent(1));
    ASSERT_NE(outcome.ReadingsOf(1), nullptr);
    EXPECT_EQ(*outcome.ReadingsOf(1), (UnitReadings{{2, {48.0, 12.1, 2.5, 31.5, 3000}}, {5, {40.0, 3.3, 4}}}));
    EXPECT_EQ(outcome.readings, report.readings);
    EXPECT_EQ(outcome.changedUnits, std::vector<int>{1});  // discovered by the poll
    EXPECT_TRUE(outcome.treeChanged);
    EXPECT_TRUE(outcome.probedUnits.empty());
    // The start time of the unit that answered: an hour before its answer.
    ASSERT_TRUE(outcome.StartTime(1).has_value());
    EXPECT_NEAR(static_cast<double>(*outcome.StartTime(1)), static_cast<double>(std::time(nullptr) - 3600), 60);
    EXPECT_FALSE(outcome.StartTime(2).has_value());
    // The poll's own figures.
    EXPECT_EQ(outcome.unitsAsked, 2);
    EXPECT_GT(outcome.requests, 0u);
    EXPECT_GT(outcome.timeouts, 0u);  // the silent unit's
    EXPECT_EQ(report.statistics.requests, outcome.requests);
    // The list's own consumers ran first: the databases were written and the figures counted.
    EXPECT_EQ(consumer->storedBoardsSeen, (PolledSlots{{1, {2, 5}}}));
    EXPECT_EQ(consumer->databasesWrittenSeen, 2);

    list.SetClock([now] { return now + 600; });
    list.Poll();
    EXPECT_EQ(consumer->outcomes.size(), 2u);
    EXPECT_EQ(consumer->outcomes[1].time, now + 600);
    EXPECT_TRUE(consumer->outcomes[1].changedUnits.empty());
}

TEST_F(PollConsumerTest, AFailingConsumerIsCountedAndNamedAndStopsNoOther) {
    NodeList list(station.path(), prompter, FastSnmp());
    auto failing = std::make_shared<FailingConsumer>();
    auto after = std::make_shared<KeepingConsumer>();
    list.AddPollConsumer(failing);
    list.AddPollConsumer(after);

    const PollReport report = list.Poll();

    EXPECT_EQ(report.writeFailures.count, 1);
    EXPECT_EQ(report.writeFailures.first, "the failing consumer: no room for it");
    EXPECT_EQ(after->outcomes.size(), 1u);
    EXPECT_EQ(report.statistics.databasesWritten, 2);
}

}  // namespace
}  // namespace kestal
