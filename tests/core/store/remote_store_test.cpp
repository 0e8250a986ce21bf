// Databases kept by a private RRD caching daemon on 127.0.0.1 (the station never opens its base
// folder), and what the station keeps while the daemon is away.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include "core/store/store_fixture.h"
#include "platform/text_file.h"
#include "store/db_store.h"
#include "store/store_settings.h"
#include "store/update_spool.h"
#include "support/rrdcached_process.h"
#include "support/temp_folder.h"

namespace kestal::testing {
namespace {

namespace fs = std::filesystem;

// Every .rrd file under `folder`, relative to it.
std::vector<std::string> DatabasesUnder(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().extension() == ".rrd") found.push_back(entry.path().lexically_relative(folder).string());
    std::sort(found.begin(), found.end());
    return found;
}

class RemoteStoreTest : public StoreTest {
protected:
    void SetUp() override {
        // The station's programs ignore SIGPIPE: a write to a connection a kill broke fails instead.
        std::signal(SIGPIPE, SIG_IGN);
        ASSERT_TRUE(daemon.ready());
    }
    fs::path SpoolFile() const { return tmp.path() / "data" / kSpoolFileName; }
    // A store of units "a", "b", "c" (ids 1..3) with one Alpha board each, in slots 3, 4, 5.
    std::unique_ptr<DbStore> Store() {
        auto store = std::make_unique<DbStore>(std::vector<BoardList>{}, tmp.path(), std::vector<std::string>{},
                                               std::vector<int>{}, catalogue.types, prompter);
        EXPECT_EQ(store->UseRemote(daemon.address(), {}, SpoolFile()), "");
        int id = 1;
        for (const char* name : {"a", "b", "c"}) {
            store->TakeUnit({{id + 2, alpha()}}, id, name);
            ++id;
        }
        return store;
    }
    // What the daemon holds of a database reaches its file: as its flush timer would do.
    void Flush(const std::string& database) {
        int status = -1;
        RunRrdtool({"flushcached", "--daemon", daemon.address(), database}, &status);
        EXPECT_EQ(status, 0) << database;
    }
    std::string Fetch(const std::string& database, std::time_t from, std::time_t to) {
        Flush(database);
        return RunRrdtool({"fetch", (daemon.BaseFolder() / database).string(), "MAX", "--start", std::to_string(from),
                           "--end", std::to_string(to)});
    }

    RrdCachedProcess daemon{std::chrono::hours(2), std::chrono::seconds(10), RrdCachedProcess::Listen::Loopback};
};

TEST_F(RemoteStoreTest, DatabasesLiveOnlyWithTheDaemonAndAreReadThroughIt) {
    auto store = Store();
    ASSERT_NE(store->Find(1), nullptr);
    const std::time_t t = Future();
    store->BeginUpdates();
    store->Update(*store->Find(1), {{3, {25.3, 1, 2}}}, t);
    store->Update(*store->Find(1), {{3, {26.5, 1, 2}}}, t + 600);
    EXPECT_FALSE(store->EndUpdates());
    EXPECT_EQ(store->TakeWriteFailures().count, 0) << LogText();

    EXPECT_EQ(DatabasesUnder(daemon.BaseFolder()), std::vector<std::string>{"a/3.rrd"});
    EXPECT_EQ(DatabasesUnder(tmp.path()), std::vector<std::string>{});
    // The board record and the limits stay with the station.
    EXPECT_TRUE(fs::exists(Rrd("a/boards.txt")));
    EXPECT_TRUE(fs::exists(Rrd("a/3.txt")));

    UnitDb& record = *store->Find(1);
    const GraphValues values = record.Values(t - 600, t + 1200, BoardKey{3}, {0});
    ASSERT_FALSE(values.values.empty()) << LogText();
    EXPECT_NE(std::find(values.values.begin(), values.values.end(), 26.5), values.values.end());
    const GraphPicture picture = record.Graph(t - 3600, t + 1200, BoardKey{3}, 0, tmp.path() / "g.png");
    EXPECT_TRUE(picture.drawn) << LogText();
    const ExportOutcome exported = record.Export(t - 600, t + 1200, BoardKey{3}, tmp.path() / "e.csv");
    ASSERT_TRUE(exported.written) << LogText();
    EXPECT_NE(ReadWholeFile(tmp.path() / "e.csv").value_or("").find("26"), std::string::npos);
    EXPECT_TRUE(prompter.records.empty());

    // The databases cannot follow a move of the station's database folder: said, nothing moved.
    EXPECT_FALSE(store->SetFolder(tmp.path() / "elsewhere"));
    ASSERT_EQ(prompter.records.size(), 1u);
    EXPECT_NE(prompter.records[0].text.find(daemon.address()), std::string::npos);
    EXPECT_TRUE(fs::exists(Rrd("a/boards.txt")));
}

// Killed during a poll and back two polls later: every reading of every poll reaches the databases in
// order, also those the daemon took just before the kill but never wrote to its journal, and the
// operator is told of the outage once, when it is over.
TEST_F(RemoteStoreTest, ADaemonKilledDuringAPollLosesNoReadingAndItsOutageIsToldOnce) {
    auto store = Store();
    const std::time_t t = Future();
    const auto update = [&](int id, int n) {
        store->Update(*store->Find(id), {{id + 2, {10.0 * id + n, 1, 2}}}, t + 600 * n);
    };
    store->BeginUpdates();
    for (int id : {1, 2, 3}) update(id, 0);
    EXPECT_FALSE(store->EndUpdates());
    for (const char* database : {"a/3.rrd", "b/4.rrd", "c/5.rrd"}) Flush(database);

    store->BeginUpdates();
    update(1, 1);  // reaches the file before the kill
    update(2, 1);  // taken by the daemon, lost with it
    Flush("a/3.rrd");
    daemon.Kill();
    update(3, 1);  // the daemon is gone
    EXPECT_TRUE(store->EndUpdates());
    EXPECT_TRUE(fs::exists(SpoolFile()));

    store->BeginUpdates();
    for (int id : {1, 2, 3}) update(id, 2);
    EXPECT_TRUE(store->EndUpdates());
    EXPECT_TRUE(prompter.records.empty());
    EXPECT_EQ(store->TakeWriteFailures().count, 0) << LogText();

    ASSERT_TRUE(daemon.Start());
    store->BeginUpdates();
    for (int id : {1, 2, 3}) update(id, 3);
    EXPECT_FALSE(store->EndUpdates());
    EXPECT_EQ(store->TakeWriteFailures().count, 0) << LogText();
    EXPECT_FALSE(fs::exists(SpoolFile()));
    ASSERT_EQ(prompter.records.size(), 1u);
    EXPECT_NE(prompter.records[0].text.find("был недоступен"), std::string::npos) << prompter.records[0].text;
    EXPECT_NE(prompter.records[0].text.find("отложенные обновления переданы: 6."), std::string::npos)
        << prompter.records[0].text;

    int id = 1;
    for (const char* database : {"a/3.rrd", "b/4.rrd", "c/5.rrd"}) {
        const std::string fetched = Fetch(database, t - 600, t + 1800);
        // The first update of a new database only starts it; each later one fills the step it ends.
        for (int n : {1, 2, 3}) {
            const double value = 10.0 * id + n;
            char expected[64];
            std::snprintf(expected, sizeof expected, "%lld: %.10e", static_cast<long long>(t + 600 * n), value);
            EXPECT_NE(fetched.find(expected), std::string::npos) << database << " " << expected << "\n" << fetched;
        }
        ++id;
    }
    // A later poll goes straight to the daemon: nothing more is told.
    store->BeginUpdates();
    update(1, 4);
    EXPECT_FALSE(store->EndUpdates());
    EXPECT_EQ(prompter.records.size(), 1u);
}

// The spool a station closed during an outage left is replayed when it opens again; an update older
// than its database's last one is reported, not dropped in silence.
TEST_F(RemoteStoreTest, ASpoolLeftByAFormerRunIsReplayedAndAnOutOfOrderUpdateIsReported) {
    const std::time_t t = Future();
    {
        auto store = Store();
        store->BeginUpdates();
        store->Update(*store->Find(1), {{3, {1, 1, 1}}}, t);
        store->Update(*store->Find(1), {{3, {2, 2, 2}}}, t + 600);
        EXPECT_FALSE(store->EndUpdates());
    }
    WriteFileBytes(SpoolFile(), "kestal-spool 1 " + std::to_string(t) + "\nupdate a/3.rrd " + std::to_string(t + 1200) +
                                    ":3:3:3\nupdate a/3.rrd " + std::to_string(t - 600) + ":9:9:9\n");
    auto store = Store();
    store->BeginUpdates();
    EXPECT_FALSE(store->EndUpdates());
    const WriteFailures failures = store->TakeWriteFailures();
    EXPECT_EQ(failures.count, 1);
    EXPECT_EQ(failures.first.rfind("a/3.rrd: ", 0), 0u) << failures.first;
    EXPECT_NE(Fetch("a/3.rrd", t, t + 1200).find(std::to_string(t + 1200) + ": 3.0000000000e+00"), std::string::npos);
    EXPECT_FALSE(fs::exists(SpoolFile()));
}


// Over a unix socket the client library sends absolute names: the databases are named in the daemon's
// folder as this machine sees it (remote_folder).
TEST_F(StoreTest, OverAUnixSocketTheDatabasesAreNamedInTheDaemonsFolder) {
    std::signal(SIGPIPE, SIG_IGN);
    RrdCachedProcess daemon;
    ASSERT_TRUE(daemon.ready());
    DbStore store(std::vector<BoardList>{}, tmp.path(), {}, {}, catalogue.types, prompter);
    const fs::path root = daemon.BaseFolder() / "базы";
    EXPECT_EQ(store.UseRemote(daemon.address(), root, tmp.path() / "data" / kSpoolFileName), "");
    store.TakeUnit({{3, alpha()}}, 1, "a");
    const std::time_t t = Future();
    store.BeginUpdates();
    store.Update(*store.Find(1), {{3, {25.3, 1, 2}}}, t);
    EXPECT_FALSE(store.EndUpdates());
    EXPECT_EQ(store.TakeWriteFailures().count, 0) << LogText();
    int status = -1;
    RunRrdtool({"flushcached", "--daemon", daemon.address(), (root / "a/3.rrd").string()}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(RrdLastUpdate(root / "a/3.rrd").time, t);
    EXPECT_EQ(DatabasesUnder(tmp.path()), std::vector<std::string>{});
}

// The spool's file: odd paths and creations come back as they went, a damaged line ends the reading
// (kept aside, the file cut before it), and later polls append after what was sound.
TEST(UpdateSpool, KeepsOddPathsAndStopsAtADamagedLine) {
    const SpooledWork create{SpooledWork::Kind::Create, "a b%/1 2\n.rrd", {}, 1700000000, 600,
                             {"DS:x:GAUGE:1200:U:U", "RRA:MAX:0.999:1:6"}};
    const SpooledWork update{SpooledWork::Kind::Update, "u\r/3.rrd", "1700000600:1.5:U", 0, 0, {}};
    const auto read = [](const UpdateSpool& spool) {
        std::vector<SpooledWork> work;
        spool.ForEachInFile([&](const SpooledWork& w) {
            work.push_back(w);
            return true;
        });
        return work;
    };
    TempFolder folder;
    const fs::path file = folder / "spool";
    {
        UpdateSpool spool(file);
        spool.Add(create);
        spool.Add(update);
        ASSERT_TRUE(spool.Save());
        EXPECT_EQ(spool.PendingSize(), 0u);
    }
    UpdateSpool again(file);
    EXPECT_EQ(again.Load(), "");
    const std::vector<SpooledWork> back = read(again);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].path, create.path);
    EXPECT_EQ(back[0].definitions, create.definitions);
    EXPECT_EQ(back[0].start, create.start);
    EXPECT_EQ(back[1].path, update.path);
    EXPECT_EQ(back[1].text, update.text);
    EXPECT_GT(again.OutageStart(), 0);

    const std::string sound = ReadFileBytes(file);
    for (const std::string& bad : {std::string("update a/1.rrd\n"), std::string("erase a/1.rrd 1:1\n"),
                                   std::string("update a/%7.rrd 1:1\n"), std::string("create a/1.rrd x 600 DS\n"),
                                   std::string("update a/1.rrd 1:1")}) {
        WriteFileBytes(file, sound + bad + "update a/2.rrd 2:2\n");
        fs::remove(folder / "spool.damaged");
        UpdateSpool spool(file);
        const std::string told = spool.Load();
        EXPECT_NE(told.find("строка 4"), std::string::npos) << bad << told;
        EXPECT_TRUE(fs::exists(folder / "spool.damaged")) << bad;
        EXPECT_EQ(spool.FileSize(), 2u) << bad;
        spool.Add(update);
        ASSERT_TRUE(spool.Save());
        EXPECT_EQ(ReadFileBytes(file), sound + FormatSpoolLine(update)) << bad;
    }

    // An append cut short (a full disk) leaves a last line without its line end, whatever part of it got
    // written: that line goes, with no word of damage, and every line before it stays. Before, the file
    // was called damaged.
    for (const std::string& torn : {std::string("upd"), std::string("update a/2.rrd 1700001200:1.5"),
                                    std::string("create a/2.rrd 1700000000 600 DS:x:GAUGE:1200:U:U")}) {
        WriteFileBytes(file, sound + torn);
        fs::remove(folder / "spool.damaged");
        UpdateSpool spool(file);
        EXPECT_EQ(spool.Load(), "") << torn;
        EXPECT_FALSE(fs::exists(folder / "spool.damaged")) << torn;
        EXPECT_EQ(read(spool).size(), 2u) << torn;
        spool.Add(update);
        ASSERT_TRUE(spool.Save());
        EXPECT_EQ(ReadFileBytes(file), sound + FormatSpoolLine(update)) << torn;
    }
    WriteFileBytes(file, sound.substr(0, 9));  // not even the first line
    UpdateSpool cut(file);
    EXPECT_EQ(cut.Load(), "");
    EXPECT_TRUE(cut.Empty());
    EXPECT_FALSE(fs::exists(folder / "spool.damaged"));
}

TEST(StoreSettings, RemoteDatabasesNeedADaemonAndForASocketItsFolder) {
    struct Case {
        const char* file;
        bool remote;
        bool problem;
        std::string stationName = "";
    };
    for (const Case& c : {Case{"rrdcached=127.0.0.1:42217\nremote=yes\n", true, false},
                          Case{"rrdcached=127.0.0.1:42217\nremote=no\n", false, false},
                          Case{"remote=yes\n", false, true},
                          Case{"rrdcached=unix:/run/r.sock\nremote=yes\n", false, true},
                          Case{"rrdcached=unix:/run/r.sock\nremote=yes\nremote_folder=/srv/rrd\n", true, false},
                          Case{"rrdcached=unix:/run/r.sock\nremote=yes\nremote_folder=srv\n", false, true},
                          Case{"rrdcached=127.0.0.1:42217\nremote=maybe\n", false, true},
                          Case{"rrdcached=127.0.0.1:42217\nremote=yes\nstation_name=север 2\n", true, false, "север 2"},
                          Case{"rrdcached=127.0.0.1:42217\nremote=yes\nstation_name=a/b\n", true, true},
                          Case{"rrdcached=127.0.0.1:42217\nremote=yes\nstation_name=a\\b\n", true, true}}) {
        TempFolder tmp;
        WriteFileBytes(tmp / "store.ini", c.file);
        const LoadedSettings<StoreSettings> loaded = LoadStoreSettings(tmp.path());
        EXPECT_EQ(loaded.values.remote, c.remote) << c.file;
        EXPECT_EQ(!loaded.problems.empty(), c.problem) << c.file;
        EXPECT_EQ(loaded.values.stationName, c.stationName) << c.file;
    }
}

}  // namespace
}  // namespace kestal::testing
