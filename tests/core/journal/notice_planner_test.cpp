// Which messages the journal's changes make, on a real journal: the queue is written in the poll's
// transaction by the tracker's hook.
#include "journal/notice_planner.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "journal/alarm_tracker.h"
#include "journal/journal_db.h"
#include "journal/notice_outbox.h"
#include "support/temp_folder.h"

namespace kestal {
namespace {

using testing::TempFolder;

const std::string kBoard = "PSU-48";
const std::string kLabel = "Напряжение";
constexpr int64_t kT0 = 1'800'000'000;
constexpr int64_t kStep = 60;  // a poll a minute

// The poll number doubles as the minute since kT0: At(31) is kT0 + 1860 seconds. Delays and
// reminder intervals, which routes give in minutes, can be read straight off the poll numbers in
// the tests.
int64_t At(int poll) { return kT0 + poll * kStep; }

// Everything but the channel keeps its default. The tests lean on that: a route with no kinds
// listed takes a reading's alarm as well as a silence.
NoticeRoute Route(const std::string& channel) {
    NoticeRoute route;
    route.channel = channel;
    return route;
}

class Station {
public:
    Station(std::vector<NoticeRoute> routes, int units = 1) : planner_(std::move(routes)), units_(units) {
        for (int id = 1; id <= units; ++id) names_.push_back("u" + std::to_string(id));
        db.emplace(folder / "journal.sqlite", JournalDb::Access::ReadWrite);
        tracker.emplace(*db, AlarmSettings{});
        // The hook runs inside Record() and reads now_ at that moment, not when it is set. It
        // captures this, so a Station must stay where it was built: in a copied or moved one the
        // hook would still point at the old object.
        tracker->SetBeforeCommit([this](const JournalChanges& changes) { planner_.Plan(*db, changes, now_); });
    }
    // A poll at minute `n`: unit 1's reading, the units of `silent` silent (suppressed by 1 when
    // `behindOne` and 1 is silent too).
    void Poll(int n, double value, std::vector<int> silent = {}, bool behindOne = false) {
        // Set before Record(), or the hook would plan this poll's notices with the time of the
        // poll before.
        now_ = At(n);
        PollObservation poll;
        poll.time = now_;
        for (int id = 1; id <= units_; ++id) {
            ObservedUnit unit;
            unit.id = id;
            unit.name = names_[id - 1];
            unit.silent = std::find(silent.begin(), silent.end(), id) != silent.end();
            const bool oneSilent = std::find(silent.begin(), silent.end(), 1) != silent.end();
            // A suppressor is named only when unit 1 is in the same silent list. Once unit 1
            // answers, a unit that is still silent stands on its own, even with `behindOne` set.
            if (unit.silent && behindOne && id != 1 && oneSilent) {
                unit.suppressedBy = 1;
                // The poll points into names_ instead of owning the text. names_ is filled once,
                // in the constructor; growing it later could move the strings from under such
                // pointers.
                unit.suppressedByName = &names_[0];
            }
            unit.boardsSeen = !unit.silent;
            if (!unit.silent) unit.boards = {{2, kBoard}};
            poll.units.push_back(unit);
        }
        // A silent unit 1 gives no reading, so `value` is ignored then. The limits are 0 to 40: 50
        // raises an alarm, 20 ends it or raises none.
        if (!poll.units[0].silent)
            poll.readings.push_back(ObservedReading{1, &names_[0], 2, 0, value, {0, 40}, &kBoard, &kLabel, nullptr});
        tracker->Record(poll);
    }
    // The queue as "channel:transition" in id order; `sentBy` marks what waits as sent.
    std::vector<std::string> Queue() {
        std::vector<std::string> rows;
        // Rows are gathered event by event, so a late notice of an earlier event stands before
        // those of the next event. Waiting and sent notices look alike here; only dropped ones are
        // marked.
        for (const JournalEvent& event : db->Fetch(db->QueryIds({}, EventColumn::Begin, true)))
            for (const Notice& notice : NoticeOutbox(*db).OfEvent(event.id))
                rows.push_back(notice.channel + ":" + notice.transition + (notice.state == Notice::State::Dropped ? "(dropped)" : ""));
        return rows;
    }
    void SendAll() {
        NoticeOutbox outbox(*db);
        std::vector<int64_t> ids;
        // Due() is asked at the time of the last poll, so a delayed notice leaves only after a
        // poll has moved now_ far enough.
        for (const Notice& notice : outbox.Due(now_, 1000)) ids.push_back(notice.id);
        outbox.MarkSent(ids, now_);
    }

    // The order of these members matters: they are destroyed in reverse, so the tracker goes
    // before the connection it was built on, and the connection before the folder with its file.
    TempFolder folder;
    std::optional<JournalDb> db;
    std::optional<AlarmTracker> tracker;

private:
    NoticePlanner planner_;
    int units_;
    std::vector<std::string> names_;
    int64_t now_ = kT0;
};

TEST(NoticePlanner, AnAlarmsBeginningAndEndAreToldOnItsChannels) {
    NoticeRoute silences = Route("sms");
    // A reading out of its limits is not a silence, so sms stays out of the queue in both polls.
    silences.kinds = {"silence"};
    Station station({Route("mail"), silences});
    station.Poll(0, 50);
    EXPECT_EQ(station.Queue(), (std::vector<std::string>{"mail:begin"}));
    station.SendAll();
    station.Poll(1, 20);
    EXPECT_EQ(station.Queue(), (std::vector<std::string>{"mail:begin", "mail:end"}));
}

TEST(NoticePlanner, ABlipShorterThanTheDelayTellsNothingAndALongerAlarmIsTold) {
    NoticeRoute delayed = Route("mail");
    delayed.delayMinutes = 5;
    Station station({delayed});
    station.Poll(0, 50);
    station.Poll(1, 20);  // back before the five minutes: the beginning is dropped, no end
    EXPECT_EQ(station.Queue(), (std::vector<std::string>{"mail:begin(dropped)"}));
    station.Poll(2, 50);
    // The second alarm began at minute 2, so its notice falls due at minute 7. This poll moves the
    // clock to 8, and SendAll() then finds it due.
    station.Poll(8, 50);
    station.SendAll();  // due now: sent
    station.Poll(9, 20);
    EXPECT_EQ(station.Queue(), (std::vector<std::string>{"mail:begin(dropped)", "mail:begin", "mail:end"}));
}

TEST(NoticePlanner, RemindersRepeatAndEscalateWhileUnacknowledgedAndAnAcknowledgementIsTold) {
    NoticeRoute mail = Route("mail");
    mail.repeatMinutes = 10;
    mail.escalateTo = "boss";
    mail.escalateAfterMinutes = 30;
    mail.onAck = true;
    Station station({mail, Route("boss")});
    station.Poll(0, 50);
    station.SendAll();  // "mail" and "boss" both take it
    for (int n = 1; n <= 29; ++n) {
        station.Poll(n, 50);
        station.SendAll();
    }
    // Counted from minute 0 with a repeat of 10, mail has had reminders at 10 and 20; the third
    // falls just past the loop. boss has no repeat set and gets none.
    EXPECT_EQ(station.Queue(), (std::vector<std::string>{"mail:begin", "boss:begin", "mail:repeat", "mail:repeat"}));
    station.Poll(30, 50);
    EXPECT_EQ(station.Queue().back(), "boss:escalation");
    station.SendAll();
    ASSERT_EQ(station.db->AcknowledgeAll(At(31), "op"), 1);
    station.Poll(31, 50);
    station.Poll(45, 50);  // acknowledged: no more reminders
    // Kept in a variable because Queue() returns a new vector at each call, and begin() and end()
    // must come from the same one.
    const std::vector<std::string> queue = station.Queue();
    EXPECT_EQ(std::count(queue.begin(), queue.end(), "mail:ack"), 1);
    // The reminders of minutes 10, 20 and 30. A fourth would have come by minute 45, had the
    // acknowledgement not stopped them.
    EXPECT_EQ(std::count(queue.begin(), queue.end(), "mail:repeat"), 3);
}

TEST(NoticePlanner, UnitsBehindASilentUpstreamTellNothingAndOneRaisedLaterIsTold) {
    Station station({Route("hook")}, 51);  // unit 1 and fifty behind it
    std::vector<int> all;
    for (int id = 1; id <= 51; ++id) all.push_back(id);
    station.Poll(0, 20);
    station.Poll(1, 20, all, true);
    EXPECT_EQ(station.Queue(), (std::vector<std::string>{"hook:begin"}));
    station.SendAll();
    station.Poll(2, 20, {51}, true);  // unit 1 answers; unit 51 stays silent: its silence is raised
    // Unit 1's event comes first with both its messages, then unit 51's. Units 2 to 50 answer
    // again too, but their silences were never told, so their ends are not either.
    EXPECT_EQ(station.Queue(), (std::vector<std::string>{"hook:begin", "hook:end", "hook:begin"}));
}

}  // namespace
}  // namespace kestal
