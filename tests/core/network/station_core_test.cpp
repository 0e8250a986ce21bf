// The station's work on a thread of its own: commands given while a poll runs wait behind it and none
// is lost; what the window reads is the view published after each command; stopping runs what waits
// but a poll not yet begun, and writes the files.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "core/network/test_station.h"
#include "journal/journal_db.h"
#include "network/node_list.h"
#include "network/station_core.h"
#include "platform/codepage.h"
#include "support/recording_prompter.h"
#include "support/rrd_reading.h"
#include "support/thread_probe.h"
#include "support/unitsim_process.h"

namespace kestal {
namespace {

using namespace std::chrono_literals;
using testing::CrLf;
using testing::LoopbackAddress;
using testing::RecordingPrompter;
using testing::TestStation;
using testing::ThreadProbe;
using testing::UnitSimProcess;

// The window's thread, played by the test: the calls the core posts wait here until the test runs them.
class PostedCalls {
public:
    StationCore::Post Post() {
        return [this](std::function<void()> call) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                calls_.push_back(std::move(call));
            }
            posted_.notify_one();
        };
    }

    // Runs the posted calls, in order, until `until` holds; false when it still does not after 30 s.
    bool RunUntil(const std::function<bool()>& until) {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!until()) {
            std::function<void()> call;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                if (!posted_.wait_until(lock, deadline, [this] { return !calls_.empty(); })) return false;
                call = std::move(calls_.front());
                calls_.pop_front();
            }
            call();
        }
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> calls_;
};

// Unit 1 answers every request 400 ms late, so that a poll lasts; unit 2 at once.
class StationCoreTest : public ::testing::Test {
protected:
    StationCoreTest()
        : sim_("[unit " + LoopbackAddress(0) + "]\ncommunity = public\nmodel = 7\ndelay_ms = 400\n"
               "board 2 = PSU-48\nparam 2 .3.0 = 480\n"
               "[unit " + LoopbackAddress(1) + "]\ncommunity = public\nmodel = 9\n"
               "board 4 = ETH-8\nparam 4 .3.0 = 452\n") {
        const std::string port = std::to_string(sim_.port());
        station_.Write("snmp.ini", "community=public\r\n");
        station_.Write("data.ini", Utf8ToCp1251(CrLf({"[GroupNode]", "Север", "1", LoopbackAddress(0) + ":" + port,
                                                      "Узел А", "2", LoopbackAddress(1) + ":" + port, "Узел Б"})));
    }

    void OpenCore() {
        ASSERT_TRUE(sim_.ready()) << sim_.error();
        bool discovered = false;
        core_.Open({}, [&](std::vector<int>, WriteFailures) { discovered = true; });
        ASSERT_TRUE(window_.RunUntil([&] { return discovered; }));
        ASSERT_EQ(core_.View()->Boards(2).size(), 1u);
    }

    UnitSimProcess sim_;
    TestStation station_;
    RecordingPrompter prompter_;
    PostedCalls window_;
    StationCore core_{station_.path(), prompter_, window_.Post()};
};

TEST_F(StationCoreTest, ACommandGivenDuringAPollWaitsBehindItAndIsNotLost) {
    OpenCore();
    std::vector<std::string> seenWaiting;
    core_.OnActivity([&](const CoreActivity& activity) {
        if (activity.running == "опрос")
            for (const std::string& what : activity.waiting) seenWaiting.push_back(what);
    });

    std::vector<std::string> order;
    PollReport report;
    ASSERT_TRUE(core_.Poll([&](PollReport done) {
        report = std::move(done);
        order.push_back("poll");
    }));
    EXPECT_FALSE(core_.Poll({})) << "a second poll is not queued while one waits or runs";
    core_.Run(
        "сохранение порогов", [](NodeList& list) { return list.SetBound(2, 4, 0, 10, 40); },
        [&](WriteFailures failures) {
            EXPECT_EQ(failures.count, 0);
            order.push_back("limit");
        });
    ASSERT_TRUE(window_.RunUntil([&] { return order.size() == 2; }));

    EXPECT_EQ(order, (std::vector<std::string>{"poll", "limit"}));
    EXPECT_NE(std::find(seenWaiting.begin(), seenWaiting.end(), "сохранение порогов"), seenWaiting.end());
    // The poll's readings landed, the limit is on its board, and the view shows both.
    EXPECT_NE(report.time, 0);
    EXPECT_DOUBLE_EQ(core_.View()->LastReadings(1, 2).at(0), 48.0);
    EXPECT_DOUBLE_EQ(core_.View()->LastReadings(2, 4).at(0), 45.2);
    EXPECT_EQ(core_.View()->GetBounds(2, 4).at(0), (LimitPair{10, 40}));
    EXPECT_FALSE(core_.Busy());
    EXPECT_TRUE(core_.Activity().running.empty());
}

TEST_F(StationCoreTest, APollReportsItsProgressUnitByUnit) {
    OpenCore();
    std::vector<std::pair<size_t, size_t>> progress;
    core_.OnActivity([&](const CoreActivity& activity) {
        if (activity.total > 0) progress.emplace_back(activity.done, activity.total);
    });
    bool polled = false;
    ASSERT_TRUE(core_.Poll([&](PollReport) { polled = true; }));
    ASSERT_TRUE(window_.RunUntil([&] { return polled; }));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), (std::pair<size_t, size_t>{2, 2}));
}

TEST_F(StationCoreTest, StoppingRunsTheWaitingCommandsButAPollAndWritesTheFiles) {
    OpenCore();
    const std::filesystem::path database = station_.rrd() / "Узел Б" / "4.rrd";
    const std::vector<std::string> before = testing::LastUpdate(database);
    bool polled = false;
    bool commented = false;
    bool stopped = false;
    // The core is held up until everything below is given, so that nothing of it has begun.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    core_.Run("ожидание", [released](NodeList&) { released.wait(); });
    core_.Run("сохранение комментария", [](NodeList& list) { list.SetComment(2, 4, "стойка 3"); },
              [&] { commented = true; });
    ASSERT_TRUE(core_.Poll([&](PollReport) { polled = true; }));
    core_.Stop([&] { stopped = true; });
    bool afterStop = false;
    core_.Run("сохранение комментария", [](NodeList& list) { list.SetComment(2, 4, "позже"); },
              [&] { afterStop = true; });
    release.set_value();
    ASSERT_TRUE(window_.RunUntil([&] { return stopped; }));

    EXPECT_TRUE(commented);
    EXPECT_FALSE(polled) << "a poll not begun before the stop is dropped";
    EXPECT_FALSE(afterStop) << "nothing is taken after the stop";
    EXPECT_EQ(testing::LastUpdate(database), before);
    EXPECT_NE(Cp1251ToUtf8(station_.Read("comments.ini")).find("стойка 3"), std::string::npos);
}

// A station without units whose alarm journal holds three events: an alarm of Клин's board 2, active;
// a silence of Клин, over; an alarm of Тверь's board 3, active. None is acknowledged.
class StationCoreJournalTest : public ::testing::Test {
protected:
    StationCoreJournalTest() {
        const int64_t now = std::time(nullptr);
        JournalDb journal(station_.file("journal.sqlite"), JournalDb::Access::ReadWrite);
        const auto add = [&](EventKind kind, int unit, const std::string& name, int slot, int64_t begin,
                             std::optional<int64_t> end) {
            JournalEvent event;
            event.kind = kind;
            event.unitId = unit;
            event.unitName = name;
            event.slot = slot;
            event.begin = begin;
            event.end = end;
            return journal.Add(event);
        };
        alarm_ = add(EventKind::OutOfLimits, 7, "Клин", 2, now - 300, std::nullopt);
        silence_ = add(EventKind::Silent, 7, "Клин", 0, now - 200, now - 100);
        otherAlarm_ = add(EventKind::OutOfLimits, 8, "Тверь", 3, now - 100, std::nullopt);
    }

    void OpenCore() {
        core_.Open({}, {});
        ASSERT_TRUE(window_.RunUntil([&] { return !core_.Busy(); }));
    }

    TestStation station_;
    RecordingPrompter prompter_;
    PostedCalls window_;
    StationCore core_{station_.path(), prompter_, window_.Post()};
    int64_t alarm_ = 0, silence_ = 0, otherAlarm_ = 0;
};

TEST_F(StationCoreJournalTest, TheJournalAnswersWhileACommandHoldsTheNodeList) {
    OpenCore();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    bool held = true;
    core_.Run("ожидание", [released](NodeList&) { released.wait(); }, [&] { held = false; });

    EventFilter active;
    active.activeOnly = true;
    std::optional<JournalRows> rows;
    core_.QueryJournal(active, EventColumn::Begin, /*ascending=*/true, /*firstCount=*/1,
                       [&](JournalRows answer) { rows = std::move(answer); });
    ASSERT_TRUE(window_.RunUntil([&] { return rows.has_value(); }));
    EXPECT_TRUE(rows->open);
    EXPECT_EQ(rows->ids, (std::vector<int64_t>{alarm_, otherAlarm_}));
    ASSERT_EQ(rows->first.size(), 1u) << "only the first page comes with the ids";
    EXPECT_EQ(rows->first[0].unitName, "Клин");

    std::optional<std::vector<JournalEvent>> fetched;
    core_.FetchEvents({otherAlarm_}, [&](std::vector<JournalEvent> events) { fetched = std::move(events); });
    ASSERT_TRUE(window_.RunUntil([&] { return fetched.has_value(); }));
    ASSERT_EQ(fetched->size(), 1u);
    EXPECT_EQ(fetched->at(0).unitName, "Тверь");
    EXPECT_TRUE(held) << "the journal did not wait for the node list";

    release.set_value();
    ASSERT_TRUE(window_.RunUntil([&] { return !core_.Busy(); }));
    EXPECT_FALSE(held);
}

TEST_F(StationCoreJournalTest, AnAcknowledgementCountsOnceAndReachesTheViewWithTheStates) {
    OpenCore();
    ASSERT_EQ(core_.View()->AlarmState().unacknowledged, 3);
    std::vector<int> acknowledged;
    core_.Acknowledge({alarm_, silence_}, [&](int count) { acknowledged.push_back(count); });
    core_.Acknowledge({alarm_, silence_, otherAlarm_}, [&](int count) { acknowledged.push_back(count); });
    ASSERT_TRUE(window_.RunUntil([&] { return acknowledged.size() == 2; }));
    EXPECT_EQ(acknowledged, (std::vector<int>{2, 1}));

    bool refreshed = false;
    core_.RefreshAlarmStates([&] { refreshed = true; });
    ASSERT_TRUE(window_.RunUntil([&] { return refreshed; }));
    EXPECT_EQ(core_.View()->AlarmState().unacknowledged, 0);
    EXPECT_EQ(core_.View()->AlarmState().active, 2);
    EXPECT_TRUE(core_.View()->AlarmState().units.at(7).alarm);
}

// Before, the core's thread copied the callbacks it handed back (the window's way of posting them copied
// them too): a copy of a window's weak reference, made there, raced the window's own thread over the
// window's list of references, and the window crashed now and then as it went.
TEST_F(StationCoreJournalTest, TheWindowsCallbacksAreCopiedAndGoOnlyOnItsThread) {
    OpenCore();
    const auto threads = std::make_shared<ThreadProbe::Threads>();
    const ThreadProbe probe(threads);
    int answered = 0;
    core_.Run("тест", [](NodeList&) {}, [probe, &answered] { ++answered; });
    core_.SetComment(7, 2, "стойка 3", [probe, &answered](WriteFailures) { ++answered; });
    ASSERT_TRUE(core_.Poll([probe, &answered](PollReport) { ++answered; }));
    core_.Acknowledge({alarm_}, [probe, &answered](int) { ++answered; });
    core_.UnitAvailability(7, [probe, &answered](std::string) { ++answered; });
    core_.RefreshAlarmStates([probe, &answered] { ++answered; });
    ASSERT_TRUE(window_.RunUntil([&] { return !core_.Busy(); }));
    bool stopped = false;
    core_.Stop([probe, &stopped] { stopped = true; });
    ASSERT_TRUE(window_.RunUntil([&] { return stopped; }));
    EXPECT_EQ(answered, 6);
    EXPECT_EQ(threads->seen, std::set<std::thread::id>{std::this_thread::get_id()});
}

TEST_F(StationCoreJournalTest, AnExportThatCannotBeWrittenSaysWhy) {
    OpenCore();
    // A file where the folder would be: also root cannot write there.
    const std::filesystem::path csv = station_.file("boards.json") / "журнал.csv";
    std::optional<std::string> why;
    core_.ExportJournal({alarm_}, csv, [&](std::string text) { why = std::move(text); });
    ASSERT_TRUE(window_.RunUntil([&] { return why.has_value(); }));
    EXPECT_FALSE(why->empty());
}

}  // namespace
}  // namespace kestal
