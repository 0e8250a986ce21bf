// Two station folders, each with units of its own, keep their databases with one RRD caching daemon on
// 127.0.0.1: kestal-cli polls into it, draws and exports through it, and no database is a file of
// either station.
#include <gtest/gtest.h>

#include <ctime>

#include "core/network/test_station.h"
#include "platform/codepage.h"
#include "store/update_spool.h"
#include "support/rrd_history.h"
#include "support/rrd_reading.h"
#include "support/rrdcached_process.h"
#include "support/run_process.h"
#include "support/unitsim_process.h"

namespace kestal {
namespace {

namespace fs = std::filesystem;
using testing::CrLf;
using testing::LoopbackAddress;
using testing::ProcessResult;
using testing::RunProcess;
using testing::TestStation;

// KESTAL_BIN_DIR has to come from the build as a string literal; the path is joined once, when the
// test program starts.
const std::string kCli = std::string(KESTAL_BIN_DIR) + "/kestal-cli";

// The arguments begin with the subcommand, such as poll or graph. The program and its --station
// option are put in front, so each call names the one station folder it works on.
ProcessResult Cli(const TestStation& station, std::vector<std::string> args) {
    args.insert(args.begin(), {kCli, "--station", station.path().string()});
    return RunProcess(args, std::chrono::seconds(60));
}

// A database in the station folder: none, not even the station's own poll figures.
bool HasDatabase(const fs::path& folder) {
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().extension() == ".rrd") return true;
    return false;
}

// What the daemon holds of a database reaches its file.
void Flush(const testing::RrdCachedProcess& daemon, const std::string& database) {
    const ProcessResult flushed = RunProcess({"/usr/bin/rrdtool", "flushcached", "--daemon", daemon.address(), database});
    EXPECT_EQ(flushed.status, 0) << flushed.err;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

TEST(RemoteDatabasesCli, TwoStationsPollDrawAndExportThroughOneDaemon) {
    testing::UnitSimProcess sim("[unit " + LoopbackAddress(0) + "]\ncommunity = tovask\nboard 2 = PSU-48\n"
                                "param 2 .3.0 = 480\nparam 2 .4.0 = 121\nparam 2 .5.0 = 250\nparam 2 .6.0 = 315\n"
                                "param 2 .7.0 = 3000\n[unit " + LoopbackAddress(1) + "]\ncommunity = tovask\n"
                                "board 1 = ETH-8\nparam 1 .3.0 = 310\nparam 1 .4.0 = 3300\nparam 1 .5.0 = 2\n");
    ASSERT_TRUE(sim.ready()) << sim.error();
    testing::RrdCachedProcess daemon(std::chrono::hours(2), std::chrono::seconds(10),
                                     testing::RrdCachedProcess::Listen::Loopback);
    ASSERT_TRUE(daemon.ready());
    struct Station {
        TestStation folder;
        std::string unit;
        std::string slot;
    };
    Station stations[2];
    stations[0].unit = "Узел А";
    stations[0].slot = "2";
    stations[1].unit = "Узел Б";
    stations[1].slot = "1";
    for (int i = 0; i < 2; ++i) {
        Station& s = stations[i];
        s.folder.Write("data.ini", Utf8ToCp1251(CrLf({"[GroupNode]", "Группа", std::to_string(i + 1),
                                                      LoopbackAddress(i) + ":" + std::to_string(sim.port()), s.unit})));
        s.folder.Write("store.ini", "rrdcached=" + daemon.address() + "\nremote=yes\nstation_name=" + s.slot + "\n");
        const ProcessResult poll = Cli(s.folder, {"poll"});
        ASSERT_EQ(poll.status, 0) << poll.err;
        EXPECT_EQ(poll.out, "OK!\n");
    }
    // Each station's databases, and only those, are the daemon's.
    const fs::path databases[2] = {daemon.BaseFolder() / stations[0].unit / "2.rrd",
                                   daemon.BaseFolder() / stations[1].unit / "1.rrd"};
    for (const fs::path& db : databases) ASSERT_TRUE(fs::exists(db)) << db;

    // A past for both boards, written while the daemon is stopped, so that graphs and exports have
    // something to show.
    daemon.Stop();
    const std::time_t now = std::time(nullptr);
    // Before the polls to come, also when the test runs at a step's boundary.
    const int64_t end = (now - 2) / testing::kStep * testing::kStep;
    for (const fs::path& db : databases) {
        const std::vector<std::string> sources = testing::DataSources(db);
        ASSERT_FALSE(sources.empty());
        fs::remove(db);
        ASSERT_TRUE(testing::WriteHistory(db, sources, end - 86400, end, [](int64_t, size_t) { return 12.5; }));
    }
    ASSERT_TRUE(daemon.Start());

    for (int i = 0; i < 2; ++i) {
        Station& s = stations[i];
        const ProcessResult poll = Cli(s.folder, {"poll"});
        ASSERT_EQ(poll.status, 0) << poll.err;
        const fs::path picture = s.folder.path() / "график.png";
        const std::string source = testing::DataSources(databases[i]).at(0);
        ProcessResult run = Cli(s.folder, {"graph", s.unit, s.slot, source, std::to_string(end - 86400),
                                           std::to_string(now), picture.string()});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_GT(testing::CountLineColours(picture, 520).blue, 200) << s.unit;
        const fs::path csv = s.folder.path() / "выгрузка.csv";
        run = Cli(s.folder, {"export", s.unit, s.slot, std::to_string(end - 6 * 3600), std::to_string(end - 60),
                             csv.string()});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string exported = testing::ReadFileBytes(csv);
        EXPECT_TRUE(exported.find("12,5") != std::string::npos || exported.find("12.5") != std::string::npos)
            << exported;
        EXPECT_FALSE(HasDatabase(s.folder.path())) << s.unit;
    }
    // The second polls reached the daemon's files.
    const ProcessResult flushed = RunProcess({"/usr/bin/rrdtool", "flushcached", "--daemon", daemon.address(),
                                              stations[0].unit + "/2.rrd", stations[1].unit + "/1.rrd"});
    ASSERT_EQ(flushed.status, 0) << flushed.err;
    EXPECT_EQ(testing::LastUpdate(databases[0]).at(0), "48");
    EXPECT_EQ(testing::LastUpdate(databases[1]).at(0), "31");
    // Each station's poll figures are the daemon's too, under the station's own name.
    for (const Station& s : stations) {
        const std::string figures = "\\station-" + s.slot + ".rrd";
        Flush(daemon, figures);
        EXPECT_EQ(testing::LastUpdate(daemon.BaseFolder() / figures).at(1), "1") << figures;  // one unit asked
    }
}

// rrdcached killed and started again: the first poll that finds it replays the spool, stores its own
// readings straight to it and ends the outage, told once. Before, every later poll replayed the one
// before it and spooled its own, for ever: the databases of the units registered at the start of the
// poll waited behind the spool and kept the whole poll waiting. And an update in the spool that the
// daemon has already is delivered: before, the daemon's LAST (the start of the step) was compared with
// the update's time, and the poll ended with status 1 ("illegal attempt to update").
TEST(RemoteDatabasesCli, TheFirstPollThatFindsTheDaemonAgainEndsTheOutage) {
    testing::UnitSimProcess sim("[unit " + LoopbackAddress(0) + "]\ncommunity = tovask\nboard 2 = PSU-48\n"
                                "param 2 .3.0 = 480\nparam 2 .4.0 = 121\nparam 2 .5.0 = 250\nparam 2 .6.0 = 315\n"
                                "param 2 .7.0 = 3000\n");
    ASSERT_TRUE(sim.ready()) << sim.error();
    testing::RrdCachedProcess daemon(std::chrono::hours(2), std::chrono::seconds(10),
                                     testing::RrdCachedProcess::Listen::Loopback);
    ASSERT_TRUE(daemon.ready());
    TestStation station;
    station.Write("data.ini", Utf8ToCp1251(CrLf({"[GroupNode]", "Группа", "1",
                                                 LoopbackAddress(0) + ":" + std::to_string(sim.port()), "Узел А"})));
    station.Write("store.ini", "rrdcached=" + daemon.address() + "\nremote=yes\n");
    const fs::path spool = station.file(kSpoolFileName);
    const std::string database = "Узел А/2.rrd";
    const auto lastUpdate = [&] {
        Flush(daemon, database);
        return std::stoll(RunProcess({"/usr/bin/rrdtool", "last", (daemon.BaseFolder() / database).string()}).out);
    };

    ProcessResult poll = Cli(station, {"poll"});
    ASSERT_EQ(poll.status, 0) << poll.err;
    daemon.Kill();
    poll = Cli(station, {"poll"});
    EXPECT_EQ(poll.status, 0) << poll.err;
    ASSERT_TRUE(fs::exists(spool));
    ASSERT_TRUE(daemon.Start());

    const std::time_t before = std::time(nullptr);
    poll = Cli(station, {"poll"});
    EXPECT_EQ(poll.status, 0) << poll.err;
    EXPECT_FALSE(fs::exists(spool)) << testing::ReadFileBytes(spool);
    EXPECT_EQ(Count(poll.err, "был недоступен"), 1u) << poll.err;
    EXPECT_GE(lastUpdate(), before) << "this poll's readings are the daemon's";
    EXPECT_EQ(testing::LastUpdate(daemon.BaseFolder() / database).at(0), "48");
    poll = Cli(station, {"poll"});
    EXPECT_EQ(poll.status, 0) << poll.err;
    EXPECT_EQ(poll.err, "");
    EXPECT_FALSE(fs::exists(spool));

    // The spool a broken connection leaves holds what the daemon had taken: here its last update.
    const long long last = lastUpdate();
    std::string values = std::to_string(last);
    for (size_t i = 0; i < testing::DataSources(daemon.BaseFolder() / database).size(); ++i) values += ":U";
    testing::WriteFileBytes(spool, FormatSpoolHeader(last) +
                                       FormatSpoolLine({SpooledWork::Kind::Update, database, values, 0, 0, {}}));
    poll = Cli(station, {"poll"});
    EXPECT_EQ(poll.status, 0) << poll.err;
    // Nothing but the end of the outage that spool stood for.
    EXPECT_EQ(Count(poll.err, "\n"), 1u) << poll.err;
    EXPECT_NE(poll.err.find("был недоступен"), std::string::npos) << poll.err;
    EXPECT_NE(poll.err.find("отложенные обновления переданы: 1."), std::string::npos) << poll.err;
    EXPECT_FALSE(fs::exists(spool));
}

}  // namespace
}  // namespace kestal
