// The alarm journal's rules on a real SQLite file: when an alarm begins and ends (persistence and the
// clearing band), silences, restarts, boards that come and go, acknowledgements and a restart of the
// station, and a damaged journal.
#include <gtest/gtest.h>

#include <locale>
#include <optional>
#include <string>
#include <vector>

#include "journal/alarm_tracker.h"
#include "journal/journal_csv.h"
#include "journal/journal_db.h"
#include "support/temp_folder.h"

namespace kestal {
namespace {

using testing::TempFolder;

// Readings hold pointers to these three strings (see Poll), so they live at namespace scope and
// outlast every observation built from them.
const std::string kUnitName = "Клин";
const std::string kBoard = "PSU-48";
const std::string kLabel = "Напряжение";
// Poll n happens at kT0 + n * 600 seconds, so poll 4 lies 2400 seconds after kT0. Expected times
// below are written in the same terms.
constexpr int64_t kT0 = 1'800'000'000;
constexpr int64_t kStep = 600;

// One unit's journal in a folder of its own. The member order matters: destruction runs backwards,
// so the tracker goes before the database it was built on, and the database closes its file before
// the folder goes.
class Journal {
public:
    explicit Journal(AlarmSettings settings = {}) { Open(std::move(settings)); }
    // Also serves as a station restart: called again, it opens the same file, so events already
    // written are there for the new tracker. The old tracker is dropped first because emplace
    // destroys the database it was built on.
    void Open(AlarmSettings settings = {}) {
        tracker.reset();
        db.emplace(folder / "journal.sqlite", JournalDb::Access::ReadWrite);
        tracker.emplace(*db, std::move(settings));
    }
    // One poll of unit 1 in which its board in slot 2 reads `value` against `limits`.
    JournalChanges Poll(int n, double value, LimitPair limits = {0, 40}) {
        PollObservation poll = Observe(n);
        // The null pointer means the reading brings no rule of its own; the persistence and band
        // used in the cases come from the settings given to the journal.
        poll.readings.push_back(ObservedReading{1, &kUnitName, 2, 0, value, limits, &kBoard, &kLabel, nullptr});
        return tracker->Record(poll);
    }
    // Builds an observation without recording it, so a test can record it as it is or add readings
    // first, as Poll does.
    PollObservation Observe(int n, bool silent = false, int64_t startTime = 0,
                            std::map<int, std::string> boards = {{2, kBoard}}) const {
        PollObservation poll;
        poll.time = kT0 + n * kStep;
        // The fifth value says whether the boards were seen at all. It is false for a silent unit
        // and also for an empty map, so a test cannot describe an answering unit with all its
        // slots seen empty through this helper.
        poll.units.push_back(ObservedUnit{1, kUnitName, silent, startTime, !silent && !boards.empty(),
                                          silent ? std::map<int, std::string>{} : boards});
        return poll;
    }
    // An empty filter and ascending begin times: the tests rely on this order when they pick
    // events by index.
    std::vector<JournalEvent> Events() { return db->Fetch(db->QueryIds({}, EventColumn::Begin, true)); }

    TempFolder folder;
    std::optional<JournalDb> db;
    std::optional<AlarmTracker> tracker;
};

AlarmSettings Rule(int beginAfter, int endAfter, double clearBand) {
    AlarmSettings settings;
    // The station's whole rule is replaced, and fields not named here keep their defaults. RuleOf
    // falls back to this rule for a board type without one of its own.
    settings.station = AlarmRule{beginAfter, endAfter, clearBand};
    return settings;
}

// Polls are counted from 0 and double as indexes into the values, so {1, 4, 60} is an alarm begun
// by the second value and ended by the fifth.
struct ReadingCase {
    const char* name;
    AlarmSettings settings;
    std::vector<double> values;  // one per poll, limits 0..40
    // Per event: the poll it began at, the poll it ended at (-1 active), its worst value.
    std::vector<std::tuple<int, int, double>> events;
};

TEST(AlarmTracker, ReadingsBeginAndEndAlarmsByPersistenceAndClearingBand) {
    // Begin and end are dated to the first poll of the run that proves them. With Rule(2, 1, 0),
    // 50 and 45 at polls 1 and 2 give an alarm begun at 1. The band acts as a percentage of the
    // range: 10 percent of 0..40 is 4, so a value must come down to 36 to count as back. Hence 39,
    // 38 and 37 keep the alarm going, while 35 and 20 at polls 3 and 4 end it, dated 3. The worst
    // value is the one farthest outside, -9 rather than -5.
    const std::vector<ReadingCase> cases{
        {"out for three polls, then back", {}, {30, 50, 60, 55, 30}, {{1, 4, 60}}},
        {"below the lower limit", {}, {-5, -9, 10}, {{0, 2, -9}}},
        {"still out", {}, {30, 50}, {{1, -1, 50}}},
        {"defaults follow every crossing", {}, {50, 30, 50, 30}, {{0, 1, 50}, {2, 3, 50}}},
        {"two polls to begin ignore a spike", Rule(2, 1, 0), {30, 50, 30, 30}, {}},
        {"two polls to begin, begun at the first", Rule(2, 1, 0), {30, 50, 45, 30}, {{1, 3, 50}}},
        {"two polls and a band to end ignore a flap", Rule(1, 2, 10), {50, 39, 50, 35, 20, 30},
         {{0, 3, 50}}},
        {"inside the limits but not the band does not end it", Rule(1, 1, 10), {50, 38, 37}, {{0, -1, 50}}},
    };
    for (const ReadingCase& c : cases) {
        SCOPED_TRACE(c.name);
        Journal journal(c.settings);
        // Each write is asserted, so a failing database shows up at its poll and not as a missing
        // event later.
        for (size_t n = 0; n < c.values.size(); ++n) ASSERT_TRUE(journal.Poll(static_cast<int>(n), c.values[n]).written);
        const std::vector<JournalEvent> events = journal.Events();
        ASSERT_EQ(events.size(), c.events.size());
        for (size_t i = 0; i < events.size(); ++i) {
            const auto [begin, end, worst] = c.events[i];
            EXPECT_EQ(events[i].kind, EventKind::OutOfLimits);
            EXPECT_EQ(events[i].begin, kT0 + begin * kStep);
            // An active alarm has no end at all, which the -1 of the table stands for.
            EXPECT_EQ(events[i].end, end < 0 ? std::nullopt : std::optional<int64_t>(kT0 + end * kStep));
            EXPECT_EQ(events[i].worst, worst);
            EXPECT_EQ(events[i].unitName, kUnitName);
            EXPECT_EQ(events[i].slot, 2);
            EXPECT_EQ(events[i].parameter, kLabel);
            EXPECT_EQ(events[i].limits, (LimitPair{0, 40}));
        }
    }
}

TEST(AlarmTracker, ASilentUnitGivesOneEventUntilItAnswers) {
    Journal journal;
    journal.tracker->Record(journal.Observe(0));
    for (int n = 1; n <= 3; ++n) journal.tracker->Record(journal.Observe(n, /*silent=*/true));
    journal.tracker->Record(journal.Observe(4));
    const std::vector<JournalEvent> events = journal.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, EventKind::Silent);
    EXPECT_EQ(events[0].begin, kT0 + kStep);
    EXPECT_EQ(events[0].end, kT0 + 4 * kStep);
    // Five polls were recorded from kT0 on, and the unit answered the first and the last: 2 of 5.
    EXPECT_EQ(journal.db->Availability(1, kT0), 2.0 / 5.0);
}

// The first observation is the baseline: the board already present at poll 0 gives no event. At
// poll 2 the start time jumps from about a day before kT0 to kT0 + 600, which is a restart, and
// slot 2 is found empty.
TEST(AlarmTracker, RestartsAndBoardsThatComeAndGoAreInstantEvents) {
    Journal journal;
    const int64_t start = kT0 - 86400;
    journal.tracker->Record(journal.Observe(0, false, start, {{2, "PSU-48"}}));
    journal.tracker->Record(journal.Observe(1, false, start + 5, {{2, "PSU-48"}, {3, "ETH-8"}}));  // jitter
    journal.tracker->Record(journal.Observe(2, false, kT0 + kStep, {{3, "ETH-8"}}));
    // Were the empty map taken for empty slots, ETH-8 would go out here and come in again at the
    // next poll, adding two events.
    journal.tracker->Record(journal.Observe(3, false, kT0 + kStep, {}));  // no readings: nothing of its slots
    journal.tracker->Record(journal.Observe(4, false, kT0 + kStep, {{3, "ETH-8"}}));
    std::vector<std::tuple<EventKind, int, std::string, int64_t>> seen;
    for (const JournalEvent& event : journal.Events()) {
        EXPECT_EQ(event.end, event.begin);
        seen.emplace_back(event.kind, event.slot, event.board, event.begin);
    }
    // The restart is dated to the poll that noticed it, kT0 + 1200, not to the start time the unit
    // reported. It shares that time with the board's removal, so their relative order is checked
    // too.
    EXPECT_EQ(seen, (std::vector<std::tuple<EventKind, int, std::string, int64_t>>{
                        {EventKind::BoardIn, 3, "ETH-8", kT0 + kStep},
                        {EventKind::Restart, 0, "", kT0 + 2 * kStep},
                        {EventKind::BoardOut, 2, "PSU-48", kT0 + 2 * kStep}}));
}

// Two polls a step apart, each seeing the unit's up time (TimeTicks, hundredths of a second) and
// turning it into a start time as the poller does. Before, an up time that wrapped after 497 days was
// taken for a restart.
TEST(AlarmTracker, AnUpTimeThatWrapsIsNoRestart) {
    constexpr int64_t kDay = 86400 * 100;
    // The counter has 32 bits. From kWrap - 20000, one step of 60000 ticks leads to 40000, which
    // is the kStepTicks - 20000 of the wrapping cases.
    constexpr int64_t kWrap = int64_t{1} << 32;
    constexpr int64_t kStepTicks = kStep * 100;
    struct Case {
        const char* name;
        int64_t before, after;  // up time at the first and at the second poll
        bool restart;
    };
    // Start times derived from the answers may shift a little: 30 and 40 seconds are accepted
    // here. In the restart shortly before a wrap the counter reads 1000 where 40000 was due, 390
    // seconds off, and that must count as a restart.
    const Case cases[] = {
        {"up time goes on", 100 * kDay, 100 * kDay + kStepTicks, false},
        {"late answer, early answer", 100 * kDay, 100 * kDay + kStepTicks - 3000, false},
        {"wraps between the polls", kWrap - 20000, kStepTicks - 20000, false},
        {"wraps at the last tick", kWrap - 1, kStepTicks - 1, false},
        {"wraps, answers late", kWrap - 20000, kStepTicks - 20000 + 4000, false},
        {"restarted", 100 * kDay, 12000, true},
        {"restarted shortly before it would wrap", kWrap - 20000, 1000, true},
        {"restarted soon after its start", 50000, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Journal journal;
        // Poll time less up time, in whole seconds: an up time of 40000 ticks at poll 1 gives kT0
        // + 600 - 400 = kT0 + 200.
        const auto startAt = [](int n, int64_t upTime) { return kT0 + n * kStep - upTime / 100; };
        journal.tracker->Record(journal.Observe(0, false, startAt(0, c.before)));
        journal.tracker->Record(journal.Observe(1, false, startAt(1, c.after)));
        // A third poll with nothing new shows that the start time seen at the second was taken
        // over: neither a wrap nor a restart may be reported late or twice.
        journal.tracker->Record(journal.Observe(2, false, startAt(2, c.after + kStepTicks)));  // runs on
        size_t restarts = 0;
        for (const JournalEvent& event : journal.Events()) {
            if (event.kind != EventKind::Restart) continue;
            ++restarts;
            EXPECT_EQ(event.begin, kT0 + kStep);
        }
        EXPECT_EQ(restarts, c.restart ? 1u : 0u);
    }
}

// Acknowledging leaves an alarm active; it ends at poll 1, so the 55 at poll 2 is a new event
// needing its own answer.
TEST(AlarmTracker, AnAcknowledgedAlarmThatFaultsAgainStartsANewOneAndAcknowledgementsSurviveARestart) {
    Journal journal;
    journal.Poll(0, 50);
    const int64_t first = journal.Events().at(0).id;
    EXPECT_EQ(journal.db->Acknowledge({first}, kT0 + 10, "operator"), 1);
    EXPECT_EQ(journal.db->Count().unacknowledged, 0);
    journal.Poll(1, 30);
    journal.Poll(2, 55);
    // The new tracker has to pick up the active alarm from the file. Otherwise the 60 at poll 3
    // would begin a third event.
    journal.Open();  // the station closes and opens again
    journal.Poll(3, 60);
    journal.Poll(4, 30);
    const std::vector<JournalEvent> events = journal.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].id, first);
    EXPECT_EQ(events[0].ackedAt, kT0 + 10);
    EXPECT_EQ(events[0].ackedBy, "operator");
    EXPECT_EQ(events[0].end, kT0 + kStep);
    // The second alarm went on as the same event over the restart, its worst reading taken after it.
    EXPECT_FALSE(events[1].Acknowledged());
    EXPECT_EQ(events[1].begin, kT0 + 2 * kStep);
    EXPECT_EQ(events[1].end, kT0 + 4 * kStep);
    EXPECT_EQ(events[1].worst, 60);
    // An alarm that has ended still waits for the operator until it is acknowledged.
    EXPECT_EQ(journal.db->Count().unacknowledged, 1);
}

TEST(AlarmTracker, ADamagedJournalIsSetAsideAndANewOneBegun) {
    TempFolder folder;
    // These bytes lack the SQLite header, so the file cannot be read as a database. Opening must
    // still succeed, with the old bytes kept unchanged under the new name.
    const std::string garbage(8192, 'x');
    testing::WriteFileBytes(folder / "journal.sqlite", garbage);
    JournalDb db(folder / "journal.sqlite", JournalDb::Access::ReadWrite);
    ASSERT_TRUE(db.IsOpen()) << db.LastError();
    EXPECT_EQ(db.SetAside(), folder / "journal.sqlite.damaged");
    EXPECT_EQ(testing::ReadFileBytes(folder / "journal.sqlite.damaged"), garbage);
    AlarmTracker tracker(db, {});
    PollObservation poll;
    poll.time = kT0;
    poll.units.push_back(ObservedUnit{1, kUnitName, true, 0, false, {}});
    EXPECT_TRUE(tracker.Record(poll).written);
    EXPECT_EQ(db.Count().active, 1);
}

TEST(AlarmRules, AreReadPerBoardTypeOverTheStationsAndBadValuesAreNamed) {
    TempFolder folder;
    testing::WriteFileBytes(folder / "alarms.ini",
                            "begin_after=2\nclear_band=5\nend_after.PSU-48=3\nbegin_after.ETH-8=0\nretention_days=30\n"
                            "sound=yes\n");
    const LoadedSettings<AlarmSettings> loaded = LoadAlarmSettings(folder.path());
    // end_after is not in the file and stays at its default of 1. PSU-48 replaces just that value
    // and inherits the 2 and the 5; the refused 0 of ETH-8 leaves the station's 2 in force.
    EXPECT_EQ(loaded.values.station, (AlarmRule{2, 1, 5}));
    EXPECT_EQ(loaded.values.RuleOf("PSU-48"), (AlarmRule{2, 3, 5}));
    EXPECT_EQ(loaded.values.RuleOf("ETH-8"), (AlarmRule{2, 1, 5}));
    EXPECT_EQ(loaded.values.RuleOf("other"), (AlarmRule{2, 1, 5}));
    EXPECT_EQ(loaded.values.retentionDays, 30);
    EXPECT_TRUE(loaded.values.sound);
    ASSERT_EQ(loaded.problems.size(), 1u);
    EXPECT_NE(loaded.problems[0].find("begin_after.ETH-8=0"), std::string::npos) << loaded.problems[0];

    // The refused value is not among the loaded ones, so saving them writes a file that loads
    // without problems.
    ASSERT_TRUE(SaveAlarmSettings(folder.path(), loaded.values));
    EXPECT_EQ(LoadAlarmSettings(folder.path()).values.RuleOf("PSU-48"), (AlarmRule{2, 3, 5}));
    EXPECT_TRUE(LoadAlarmSettings(folder.path()).problems.empty());
}

}  // namespace
}  // namespace kestal

namespace kestal {
namespace {

// A facet of the test's own makes the result independent of which locales the machine has
// installed.
struct CommaPoint : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

// The readings export's rules: ';' after every field, the locale's decimal separator, local times;
// a name holding the separator or a quote is quoted, its quotes doubled.
TEST(JournalCsv, FieldsWithSeparatorsAreQuotedAndNumbersTakeTheLocalesDecimalSeparator) {
    JournalEvent event;
    event.kind = EventKind::OutOfLimits;
    event.unitName = "Узел \"А\"; север";
    event.slot = 2;
    event.board = "PSU-48";
    event.parameter = "Температура, °C";
    event.begin = kT0;
    event.worst = 41.5;
    event.limits = {0, 40};
    event.maintenance = true;
    event.flapping = true;
    // The locale takes ownership of the facet and deletes it, so the bare new does not leak. The
    // event is still active, so its duration runs to the given time: 3700 seconds are 1:01:40.
    const std::string csv = FormatJournalCsv({event}, std::locale(std::locale::classic(), new CommaPoint), kT0 + 3700);
    // The text begins with a UTF-8 byte order mark. The comma in the parameter's name needs no
    // quotes, since the separator is a semicolon. The begin time goes through LocalTimeText
    // because it depends on the machine's time zone.
    EXPECT_EQ(csv, "\xEF\xBB\xBFНачало;Конец;Длительность;Блок;Место;Плата;Параметр;Событие;Худшее значение;"
                   "Нижняя граница;Верхняя граница;Состояние;Квитировал;Отметки;\n" +
                       LocalTimeText(kT0, "%d.%m.%y %H:%M:%S") +
                       ";;1:01:40;\"Узел \"\"А\"\"; север\";2;PSU-48;Температура, °C;Вне границ;41,50;0,00;40,00;"
                       "Активно, не квитировано;;обслуживание, неустойчиво;\n");
}

}  // namespace
}  // namespace kestal
