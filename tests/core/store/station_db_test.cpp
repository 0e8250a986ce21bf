// The station's own database of poll figures: created for the poll it records however long that poll
// stored, kept by the remote daemon with remote databases, and under a name no unit folder can have.
#include <gtest/gtest.h>

#include <csignal>
#include <ctime>

#include "core/store/store_fixture.h"
#include "store/db_store.h"
#include "store/station_db.h"
#include "store/update_spool.h"
#include "support/rrdcached_process.h"

namespace kestal::testing {
namespace {

namespace fs = std::filesystem;

PollStatistics Figures(double duration, int asked) {
    PollStatistics figures;
    figures.duration = duration;
    figures.unitsAsked = asked;
    figures.unitsAnswered = asked;
    figures.databasesWritten = asked;
    return figures;
}

bool HasDatabase(const fs::path& folder) {
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().extension() == ".rrd") return true;
    return false;
}

// A poll's figures are stamped with its own time, taken before its readings were stored. Before, the
// database was made to begin ten seconds before it was made: a first poll that stored for longer could
// not record its figures ("illegal attempt to update using time ... when last update time is ...").
TEST_F(StoreTest, AFirstPollThatStoredForMinutesRecordsItsFigures) {
    std::signal(SIGPIPE, SIG_IGN);
    RrdCachedProcess daemon(std::chrono::hours(2), std::chrono::seconds(10), RrdCachedProcess::Listen::Loopback);
    ASSERT_TRUE(daemon.ready());
    for (const bool remote : {false, true}) {
        TempFolder station;
        DbStore store(std::vector<BoardList>{}, station.path(), {}, {}, catalogue.types, prompter);
        if (remote) {
            ASSERT_EQ(store.UseRemote(daemon.address(), {}, station / "data" / kSpoolFileName), "");
        }
        store.KeepStationDb(remote ? "север" : "");
        ASSERT_NE(store.Station(), nullptr);
        StationDb& figures = *store.Station();
        const fs::path file = remote ? daemon.BaseFolder() / "\\station-север.rrd" : station / "rrd" / "\\station.rrd";
        const std::time_t stamped = std::time(nullptr) - 120;  // the poll's time: its storing took two minutes

        store.BeginUpdates();
        EXPECT_EQ(figures.Record(Figures(125.5, 3), stamped), "") << remote << LogText();
        EXPECT_FALSE(store.EndUpdates());
        EXPECT_EQ(store.TakeWriteFailures().count, 0) << LogText();

        const std::optional<RecordedPoll> last = figures.LastPoll();
        ASSERT_TRUE(last) << remote << LogText();
        EXPECT_EQ(last->time, stamped);
        EXPECT_DOUBLE_EQ(last->duration, 125.5);
        if (remote) RunRrdtool({"flushcached", "--daemon", daemon.address(), file.filename().string()});
        const LastUpdate stored = RrdLastUpdate(file);
        EXPECT_EQ(stored.time, stamped) << file;
        EXPECT_EQ(stored.values.at("asked"), "3");
        // With remote databases the figures are the daemon's as well: none is a file of the station.
        EXPECT_EQ(HasDatabase(station.path()), !remote);
        EXPECT_EQ(figures.History().daemon, remote ? daemon.address() : "");
    }
}

// An earlier version kept the figures in rrd/station.rrd, a name a unit's folder may need. The file
// stays where it is, read and written, while no unit is named so; once one is (when the station opens
// or later), it is renamed to rrd/\station.rrd beside it, its history whole, and the unit's folder is
// made.
TEST_F(StoreTest, AnEarlierVersionsStationRrdStaysUntilAUnitNeedsItsName) {
    struct Case {
        const char* what;
        bool unitAtOpen;
        bool unitLater;
    };
    const std::time_t t = std::time(nullptr);
    for (const Case& c : {Case{"no unit of that name", false, false}, Case{"a unit of that name", true, false},
                          Case{"a unit of that name added", false, true}}) {
        TempFolder station;
        const fs::path rrd = station / "rrd";
        {
            DbStore earlier(std::vector<BoardList>{}, station.path(), {}, {}, catalogue.types, prompter);
            earlier.KeepStationDb("");
            ASSERT_EQ(earlier.Station()->Record(Figures(1.5, 2), t), "");
        }
        fs::rename(rrd / "\\station.rrd", rrd / "station.rrd");

        DbStore store(std::vector<BoardList>{}, station.path(), {}, {}, catalogue.types, prompter);
        if (c.unitAtOpen) store.TakeUnit({{3, alpha()}}, 1, "station.rrd");
        store.KeepStationDb("");
        if (c.unitLater) store.AddUnit({{3, alpha()}}, 1, "station.rrd");
        const bool unit = c.unitAtOpen || c.unitLater;
        StationDb& figures = *store.Station();
        EXPECT_EQ(figures.Path(), rrd / (unit ? "\\station.rrd" : "station.rrd")) << c.what;
        const std::optional<RecordedPoll> last = figures.LastPoll();
        ASSERT_TRUE(last) << c.what;
        EXPECT_EQ(last->time, t) << c.what;
        EXPECT_EQ(figures.Record(Figures(2.5, 3), t + 600), "") << c.what;
        EXPECT_EQ(RrdLastUpdate(figures.Path()).values.at("asked"), "3") << c.what;
        if (!unit) {
            EXPECT_FALSE(fs::exists(rrd / "\\station.rrd")) << c.what;
            continue;
        }
        ASSERT_NE(store.Find(1), nullptr);
        store.Update(*store.Find(1), {{3, {25.5, 1, 2}}}, t + 600);
        EXPECT_EQ(store.TakeWriteFailures().count, 0) << c.what << LogText();
        EXPECT_EQ(RrdLastUpdate(rrd / "station.rrd" / "3.rrd").values.at("temp"), "25.500000") << c.what;
    }

    // With remote databases the earlier file is not used, but it leaves the name to the unit's own
    // folder (its board record and limits) all the same.
    std::signal(SIGPIPE, SIG_IGN);
    RrdCachedProcess daemon(std::chrono::hours(2), std::chrono::seconds(10), RrdCachedProcess::Listen::Loopback);
    ASSERT_TRUE(daemon.ready());
    TempFolder station;
    WriteFileBytes(station / "rrd" / "station.rrd", "an earlier version's figures");
    DbStore store(std::vector<BoardList>{}, station.path(), {}, {}, catalogue.types, prompter);
    ASSERT_EQ(store.UseRemote(daemon.address(), {}, station / "data" / kSpoolFileName), "");
    store.TakeUnit({{3, alpha()}}, 1, "station.rrd");
    store.KeepStationDb("");
    EXPECT_EQ(store.Station()->Path(), "\\station.rrd");
    EXPECT_EQ(ReadFileBytes(station / "rrd" / "\\station.rrd"), "an earlier version's figures");
    ASSERT_NE(store.Find(1), nullptr);
    store.Save();
    EXPECT_TRUE(fs::exists(station / "rrd" / "station.rrd" / "boards.txt"));
}

}  // namespace
}  // namespace kestal::testing
