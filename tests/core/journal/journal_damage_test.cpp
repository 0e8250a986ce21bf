// Damage of every kind in the alarm journal: found at opening by the station's connection and set aside
// with its log files, a new journal begun; found by a statement of any connection; never set aside by
// a connection beside the station's.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "journal/alarm_tracker.h"
#include "journal/journal_db.h"
#include "support/damaged_journal.h"
#include "support/temp_folder.h"

namespace kestal {
namespace {

using testing::ReadFileBytes;
using testing::TempFolder;

const std::string kUnitName = "Клин";
constexpr int64_t kT0 = 1'800'000'000;
// Enough events for the events table to have an interior page over its leaves.
constexpr int kManyEvents = 2000;

std::filesystem::path Kept(const std::filesystem::path& journal, const std::string& suffix = "") {
    std::filesystem::path kept = journal;
    kept += ".damaged" + suffix;
    return kept;
}

// A poll in which unit 1 does not answer: one silence begins.
PollObservation SilentPoll(int64_t time) {
    PollObservation poll;
    poll.time = time;
    poll.units.push_back(ObservedUnit{1, kUnitName, true, 0, false, {}});
    return poll;
}

struct DamageCase {
    const char* name;
    std::function<bool(const std::filesystem::path&)> make;
};

void PrintTo(const DamageCase& damage, std::ostream* out) { *out << damage.name; }

class JournalDamage : public ::testing::TestWithParam<DamageCase> {};

// Before, a journal damaged inside a page opened as sound and lost every later poll's events, and one
// with tables of another kind was refused at every opening; neither was set aside.
TEST_P(JournalDamage, IsSetAsideWithItsLogFilesAtOpeningAndANewJournalBegun) {
    TempFolder folder;
    const std::filesystem::path file = folder / "journal.sqlite";
    ASSERT_TRUE(GetParam().make(file));
    const std::string damaged = ReadFileBytes(file);
    testing::WriteFileBytes(folder / "journal.sqlite-shm", std::string(32768, '\0'));
    {
        JournalDb db(file, JournalDb::Access::ReadWrite);
        ASSERT_TRUE(db.IsOpen()) << db.LastError();
        EXPECT_FALSE(db.Damaged());
        EXPECT_EQ(db.SetAside(), Kept(file));
        EXPECT_TRUE(ReadFileBytes(Kept(file)) == damaged) << "kept as it was";
        EXPECT_TRUE(std::filesystem::exists(Kept(file, "-shm")));
        AlarmTracker tracker(db, {});
        EXPECT_TRUE(tracker.Record(SilentPoll(kT0)).written);
        EXPECT_EQ(db.Count().active, 1);
    }
    JournalDb again(file, JournalDb::Access::ReadWrite);
    EXPECT_TRUE(again.SetAside().empty()) << "the new journal is sound";
    EXPECT_EQ(again.ActiveEvents().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, JournalDamage,
    ::testing::Values(
        DamageCase{"CorruptBTreePage",
                   [](const std::filesystem::path& file) {
                       testing::WriteJournal(file, kManyEvents, kT0);
                       return testing::CorruptInteriorPage(file);
                   }},
        DamageCase{"EventsTableOfOtherColumns",
                   [](const std::filesystem::path& file) {
                       return testing::WriteDatabase(file, "CREATE TABLE events(note TEXT); INSERT INTO events VALUES('x');");
                   }},
        DamageCase{"TablesOfAnotherKind",
                   [](const std::filesystem::path& file) {
                       return testing::WriteDatabase(file, "CREATE TABLE readings(at INTEGER, value REAL); "
                                                           "INSERT INTO readings VALUES(1, 2.5);");
                   }}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// Readers and the acknowledging connection report damage and leave the file where it is: only the
// station's own connection, held by its writer, moves it.
TEST(JournalDamage, AConnectionBesideTheStationsReportsDamageAndSetsNothingAside) {
    TempFolder folder;
    const std::filesystem::path file = folder / "journal.sqlite";
    testing::WriteJournal(file, kManyEvents, kT0);
    ASSERT_TRUE(testing::CorruptInteriorPage(file));
    const std::string damaged = ReadFileBytes(file);
    for (JournalDb::Access access : {JournalDb::Access::ReadOnly, JournalDb::Access::Alongside}) {
        JournalDb db(file, access);
        if (db.IsOpen()) db.Fetch(db.QueryIds({}, EventColumn::Begin, true));
        EXPECT_TRUE(db.Damaged());
        EXPECT_TRUE(db.BeginAnew().empty());
        EXPECT_TRUE(db.SetAside().empty());
    }
    EXPECT_TRUE(ReadFileBytes(file) == damaged) << "left as it was";
    EXPECT_FALSE(std::filesystem::exists(Kept(file)));
}

// Damage that comes while the station has its journal open is found by the statement that meets it.
// The station's connection then sets the journal aside as it is, log files and all, and begins anew;
// a connection still open on the old file leaves the new journal's files alone when it closes.
TEST(JournalDamage, DamageMetByAStatementIsSetAsideByTheStationsConnection) {
    TempFolder folder;
    const std::filesystem::path file = folder / "journal.sqlite";
    testing::WriteJournal(file, kManyEvents, kT0);
    JournalDb station(file, JournalDb::Access::ReadWrite);
    ASSERT_TRUE(station.IsOpen()) << station.LastError();
    auto beside = std::make_unique<JournalDb>(file, JournalDb::Access::Alongside);
    ASSERT_TRUE(beside->IsOpen()) << beside->LastError();
    ASSERT_TRUE(testing::CorruptInteriorPage(file));
    beside->AddPoll(kT0);  // a write beside it: the station's connection reads the file again

    AlarmTracker tracker(station, {});
    tracker.Record(SilentPoll(kT0 + 600));
    ASSERT_TRUE(station.Damaged());
    EXPECT_EQ(station.BeginAnew(), Kept(file));
    EXPECT_FALSE(station.Damaged());
    EXPECT_TRUE(std::filesystem::exists(Kept(file, "-wal")));
    tracker.Reload();
    EXPECT_TRUE(tracker.Record(SilentPoll(kT0 + 1200)).written);
    beside.reset();
    EXPECT_TRUE(std::filesystem::exists(folder / "journal.sqlite-wal")) << "the new journal keeps its log";
    EXPECT_EQ(station.ActiveEvents().size(), 1u);
    EXPECT_EQ(JournalDb(file, JournalDb::Access::ReadOnly).ActiveEvents().size(), 1u);
}

}  // namespace
}  // namespace kestal
