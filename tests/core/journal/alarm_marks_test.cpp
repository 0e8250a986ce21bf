// The journal's marks on a real SQLite file: silences suppressed by a silent upstream and raised when
// it answers, events begun under maintenance and raised when it ends, flapping readings and units,
// and a journal of an earlier version without the marks' columns.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "journal/alarm_tracker.h"
#include "journal/journal_db.h"
#include "support/temp_folder.h"

namespace kestal {
namespace {

using testing::TempFolder;

const std::string kBoard = "PSU-48";
const std::string kLabel = "Напряжение";
constexpr int64_t kT0 = 1'800'000'000;
constexpr int64_t kStep = 600;

int64_t At(int poll) { return kT0 + poll * kStep; }

// Units 1..count by the names "u1".., each observed as silent or answering, with one board in slot 2.
class Network {
public:
    explicit Network(int count, AlarmSettings settings = {}) {
        for (int id = 1; id <= count; ++id) names_[id] = "u" + std::to_string(id);
        db.emplace(folder / "journal.sqlite", JournalDb::Access::ReadWrite);
        tracker.emplace(*db, std::move(settings));
    }
    ObservedUnit& Unit(int id) {
        for (ObservedUnit& unit : poll.units)
            if (unit.id == id) return unit;
        ADD_FAILURE() << "no unit " << id;
        return poll.units.front();
    }
    // Starts the observation of poll `n`: every unit answering, not under maintenance.
    void Begin(int n) {
        poll = PollObservation{};
        poll.time = At(n);
        for (const auto& [id, name] : names_) {
            ObservedUnit unit;
            unit.id = id;
            unit.name = name;
            unit.boardsSeen = true;
            unit.boards = {{2, kBoard}};
            poll.units.push_back(unit);
        }
    }
    void Silent(int id, int suppressor = 0) {
        ObservedUnit& unit = Unit(id);
        unit.silent = true;
        unit.boardsSeen = false;
        unit.boards.clear();
        unit.suppressedBy = suppressor;
        unit.suppressedByName = suppressor ? &names_.at(suppressor) : nullptr;
    }
    void Reading(int id, double value, const AlarmRule* rule = nullptr) {
        poll.readings.push_back(ObservedReading{id, &names_.at(id), 2, 0, value, {0, 40}, &kBoard, &kLabel, rule,
                                                Unit(id).maintenance});
    }
    JournalChanges Record() { return tracker->Record(poll); }
    std::vector<JournalEvent> Events(EventFilter filter = {}) {
        return db->Fetch(db->QueryIds(filter, EventColumn::Begin, true));
    }

    TempFolder folder;
    std::optional<JournalDb> db;
    std::optional<AlarmTracker> tracker;
    PollObservation poll;

private:
    std::map<int, std::string> names_;
};

TEST(AlarmMarks, SilencesBehindASilentUpstreamAreQuietAndRaisedWhenItAnswersWhileTheyStaySilent) {
    Network network(6);  // unit 1 is the upstream of units 2..6
    network.Begin(0);
    network.Record();
    network.Begin(1);
    network.Silent(1);
    for (int id = 2; id <= 6; ++id) network.Silent(id, 1);
    const JournalChanges fell = network.Record();
    EXPECT_EQ(fell.begun, 6);
    EXPECT_EQ(fell.raised, 1);  // one alarm rings: the upstream's
    EXPECT_EQ(network.db->Count().unacknowledged, 1);
    EventFilter unacked;
    unacked.unacknowledgedOnly = true;
    ASSERT_EQ(network.Events(unacked).size(), 1u);
    EXPECT_EQ(network.Events(unacked)[0].unitId, 1);
    EventFilter suppressed;
    suppressed.mark = EventMark::Suppressed;
    const std::vector<JournalEvent> quiet = network.Events(suppressed);
    ASSERT_EQ(quiet.size(), 5u);
    for (const JournalEvent& event : quiet) {
        EXPECT_TRUE(event.quiet);
        EXPECT_EQ(event.suppressedBy, 1);
        EXPECT_EQ(EventMarksText(event), "через u1");
        EXPECT_EQ(EventStateText(event), "Активно, без квитирования");
    }
    EXPECT_TRUE(network.tracker->QuietSilence(2));
    EXPECT_FALSE(network.tracker->QuietSilence(1));
    const AlarmStates states = CollectAlarmStates(network.db->ActiveEvents(), network.db->Count().unacknowledged);
    EXPECT_EQ(states.units.at(2).silentThrough, "u1");
    EXPECT_EQ(states.units.at(1).silentThrough, "");

    // The upstream answers; units 5 and 6 stay silent, with nothing above them silent any more.
    network.Begin(2);
    network.Silent(5);
    network.Silent(6);
    const JournalChanges back = network.Record();
    EXPECT_EQ(back.begun, 0);  // no burst: the same events go on
    EXPECT_EQ(back.ended, 4);  // the upstream's and those of units 2..4
    EXPECT_EQ(back.raised, 2);
    const std::vector<JournalEvent> events = network.Events();
    ASSERT_EQ(events.size(), 6u);
    for (const JournalEvent& event : events) {
        const bool staysSilent = event.unitId == 5 || event.unitId == 6;
        EXPECT_EQ(event.Active(), staysSilent) << event.unitName;
        EXPECT_EQ(event.quiet, event.unitId >= 2 && !staysSilent) << event.unitName;
        if (staysSilent) {
            EXPECT_EQ(event.raisedAt, At(2));
            EXPECT_EQ(event.begin, At(1));  // it was silent from then on
            EXPECT_EQ(event.suppressedBy, 1);  // the mark tells what it was
        }
    }
    // The upstream's ended silence and the two raised ones wait for the operator.
    EXPECT_EQ(network.db->Count().unacknowledged, 3);
    // Acknowledging all does not touch the quiet ones, which need none.
    EXPECT_EQ(network.db->AcknowledgeAll(At(3), "op"), 3);
}

TEST(AlarmMarks, ASuppressorFollowsTheTopmostSilentUnitOfTheChain) {
    Network network(3);  // 3 via 2 via 1
    network.Begin(1);
    network.Silent(1);
    network.Silent(2, 1);
    network.Silent(3, 1);
    network.Record();
    network.Begin(2);  // 1 answers, 2 stays silent: 3 is now silent through 2
    network.Silent(2);
    network.Silent(3, 2);
    EXPECT_EQ(network.Record().raised, 1);
    EXPECT_EQ(network.db->Count().unacknowledged, 2);  // 1's ended silence, 2's raised one
    const std::vector<JournalEvent> events = network.Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_TRUE(events[2].quiet);
    EXPECT_EQ(events[2].suppressedByName, "u2");
}

TEST(AlarmMarks, EventsBegunUnderMaintenanceAreQuietAndAnAlarmStillActiveAtItsEndIsRaised) {
    Network network(2);
    network.Begin(0);
    network.Reading(1, 20);
    network.Record();
    network.Begin(1);
    network.Unit(1).maintenance = true;
    network.Unit(1).startTime = 100;
    network.Reading(1, 50);
    network.Silent(2);
    const JournalChanges inside = network.Record();
    EXPECT_EQ(inside.begun, 2);
    EXPECT_EQ(inside.raised, 1);  // unit 2 is not under maintenance
    network.Begin(2);  // a restart and a reading back inside, still under maintenance
    network.Unit(1).maintenance = true;
    network.Unit(1).startTime = At(2) - 5;
    network.Reading(1, 55);
    network.Silent(2);
    network.Record();
    EventFilter maintenance;
    maintenance.mark = EventMark::Maintenance;
    const std::vector<JournalEvent> marked = network.Events(maintenance);
    ASSERT_EQ(marked.size(), 2u);  // the alarm and the restart
    for (const JournalEvent& event : marked) EXPECT_TRUE(event.quiet);
    EXPECT_EQ(network.db->Count().unacknowledged, 1);
    // The unit's alarm needs no answer: it is neither waiting nor acknowledged.
    const auto answerOf = [&network] {
        const AlarmStates states = CollectAlarmStates(network.db->ActiveEvents(), network.db->Count().unacknowledged);
        return std::pair(states.units.at(1).answer, states.units.at(1).boards.at(2));
    };
    EXPECT_EQ(answerOf(), std::pair(AlarmAnswer::Quiet, AlarmAnswer::Quiet));

    network.Begin(3);  // the maintenance is over: the alarm still active is raised, the restart not
    network.Reading(1, 45);
    network.Silent(2);
    const JournalChanges after = network.Record();
    EXPECT_EQ(after.raised, 1);
    EXPECT_EQ(after.begun, 0);
    const std::optional<JournalEvent> alarm = network.db->Find(marked[0].kind == EventKind::OutOfLimits ? marked[0].id : marked[1].id);
    ASSERT_TRUE(alarm);
    EXPECT_FALSE(alarm->quiet);
    EXPECT_EQ(alarm->raisedAt, At(3));
    EXPECT_EQ(EventMarksText(*alarm), "обслуживание");
    EXPECT_EQ(network.db->Count().unacknowledged, 2);
    EXPECT_EQ(answerOf(), std::pair(AlarmAnswer::Waiting, AlarmAnswer::Waiting));
    network.db->Acknowledge({alarm->id}, At(3), "ivanov");
    EXPECT_EQ(answerOf(), std::pair(AlarmAnswer::Acknowledged, AlarmAnswer::Acknowledged));
}

TEST(AlarmMarks, AQuietEventAcknowledgedMeanwhileIsUnacknowledgedOnceRaised) {
    Network network(1);
    network.Begin(1);
    network.Unit(1).maintenance = true;
    network.Reading(1, 50);
    network.Record();
    const int64_t id = network.Events().at(0).id;
    EXPECT_EQ(network.db->Acknowledge({id}, At(1), "op"), 1);
    network.Begin(2);
    network.Reading(1, 50);
    network.Record();
    EXPECT_FALSE(network.db->Find(id)->Acknowledged());
    EXPECT_EQ(network.db->Count().unacknowledged, 1);
}

struct FlapCase {
    const char* name;
    std::vector<double> values;  // one per poll, limits 0..40
    int flappingEvents;
    int events;                  // in all
    bool flappingActive;         // the flapping event still active after the last poll
};

TEST(AlarmMarks, AFlappingReadingMakesOneEventWhileItFlaps) {
    std::vector<double> alternating;
    for (int i = 0; i < 20; ++i) alternating.push_back(i % 2 ? 50 : 20);
    std::vector<double> thenSteadyIn = alternating;
    thenSteadyIn.insert(thenSteadyIn.end(), 10, 20);
    std::vector<double> thenSteadyOut = alternating;
    thenSteadyOut.insert(thenSteadyOut.end(), 10, 50);
    const std::vector<FlapCase> cases{
        // Before the rule sees more than three changes the first crossing is an alarm of its own; the
        // second's alarm is active when the fourth change comes and becomes the flapping event.
        {"twenty polls in and out", alternating, 1, 2, true},
        {"then ten polls inside", thenSteadyIn, 1, 2, false},
        {"then ten polls out", thenSteadyOut, 1, 2, true},
        {"three changes are not flapping", {20, 50, 20, 50, 50, 50}, 0, 2, false},
    };
    for (const FlapCase& test : cases) {
        SCOPED_TRACE(test.name);
        AlarmSettings settings;
        settings.station.flapChanges = 3;
        settings.station.flapPolls = 10;
        Network network(1, settings);
        for (size_t i = 0; i < test.values.size(); ++i) {
            network.Begin(static_cast<int>(i));
            network.Reading(1, test.values[i]);
            network.Record();
        }
        const std::vector<JournalEvent> events = network.Events();
        EXPECT_EQ(static_cast<int>(events.size()), test.events);
        EventFilter flapping;
        flapping.mark = EventMark::Flapping;
        const std::vector<JournalEvent> flapped = network.Events(flapping);
        ASSERT_EQ(static_cast<int>(flapped.size()), test.flappingEvents);
        if (flapped.empty()) continue;
        EXPECT_EQ(flapped[0].Active(), test.flappingActive);
        EXPECT_EQ(flapped[0].worst, 50);
        EXPECT_EQ(EventMarksText(flapped[0]), "неустойчиво");
        // Steady inside: it ended at the first poll of the steady run.
        if (!test.flappingActive) EXPECT_EQ(flapped[0].end, At(20));
    }
}

TEST(AlarmMarks, AFlappingUnitMakesOneSilenceWhileItFlaps) {
    AlarmSettings settings;
    settings.station.flapChanges = 2;
    settings.station.flapPolls = 6;
    Network network(1, settings);
    int n = 0;
    for (; n < 12; ++n) {
        network.Begin(n);
        if (n % 2) network.Silent(1);
        network.Record();
    }
    EventFilter flapping;
    flapping.mark = EventMark::Flapping;
    ASSERT_EQ(network.Events(flapping).size(), 1u);
    EXPECT_TRUE(network.Events(flapping)[0].Active());
    const size_t before = network.Events().size();
    for (; n < 18; ++n) {
        network.Begin(n);
        network.Record();
    }
    EXPECT_EQ(network.Events().size(), before);
    EXPECT_EQ(network.Events(flapping)[0].end, At(12));
}

// A journal written by an earlier version: no marks' columns. A reading command shows its events
// without marks; the station's connection adds the columns and goes on with the same events.
TEST(AlarmMarks, AJournalWithoutTheMarksColumnsIsReadAndTakesThemAtTheStationsOpening) {
    TempFolder folder;
    const std::filesystem::path file = folder / "journal.sqlite";
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    const char* old =
        "CREATE TABLE events(id INTEGER PRIMARY KEY, kind INTEGER NOT NULL, unit_id INTEGER NOT NULL, "
        "unit_name TEXT NOT NULL, slot INTEGER NOT NULL, board TEXT NOT NULL, parameter TEXT NOT NULL, "
        "param INTEGER NOT NULL, begin_time INTEGER NOT NULL, end_time INTEGER, worst REAL, lower REAL NOT NULL, "
        "upper REAL NOT NULL, acked_time INTEGER, acked_by TEXT NOT NULL DEFAULT '');"
        "CREATE TABLE polls(time INTEGER PRIMARY KEY);"
        "INSERT INTO events(kind, unit_id, unit_name, slot, board, parameter, param, begin_time, lower, upper) "
        "VALUES(1, 7, 'u7', 0, '', '', -1, 1800000000, 0, 0);";
    ASSERT_EQ(sqlite3_exec(raw, old, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    {
        JournalDb reader(file, JournalDb::Access::ReadOnly);
        ASSERT_TRUE(reader.IsOpen());
        EventFilter unacked;
        unacked.unacknowledgedOnly = true;
        const std::vector<JournalEvent> events = reader.Fetch(reader.QueryIds(unacked, EventColumn::Marks, true));
        ASSERT_EQ(events.size(), 1u);
        EXPECT_FALSE(events[0].quiet);
        EXPECT_EQ(reader.Count().unacknowledged, 1);
    }
    JournalDb station(file, JournalDb::Access::ReadWrite);
    ASSERT_TRUE(station.IsOpen());
    EXPECT_TRUE(station.SetAside().empty());
    AlarmTracker tracker(station, {});
    PollObservation poll;
    poll.time = At(1);
    ObservedUnit unit;
    unit.id = 7;
    unit.name = "u7";
    poll.units.push_back(unit);  // it answers: its silence ends
    EXPECT_EQ(tracker.Record(poll).ended, 1);
    EXPECT_EQ(station.Find(1)->end, At(1));
}

}  // namespace
}  // namespace kestal
