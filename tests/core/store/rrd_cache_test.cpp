// Updates through a private RRD caching daemon, and what happens when it cannot be reached.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "core/store/store_fixture.h"
#include "store/db_store.h"
#include "store/store_settings.h"
#include "support/rrdcached_process.h"

namespace kestal::testing {
namespace {

using boost::log::trivial::warning;

TEST_F(StoreTest, UpdatesGoThroughTheDaemonAndReachTheFileWhenFlushed) {
    RrdCachedProcess daemon;
    ASSERT_TRUE(daemon.ready());
    DbStore store({{{3, alpha()}}}, tmp.path(), {"unit"}, {1}, catalogue.types, prompter);
    store.UseCache(daemon.address());
    const std::time_t t = Future();
    store.BeginUpdates();
    store.Update(*store.Find(1), {{3, {25.3, -1}}}, t);
    EXPECT_FALSE(store.EndUpdates());

    EXPECT_NE(RrdLastUpdate(Rrd("unit/3.rrd")).time, t);  // held by the daemon, not yet in the file
    EXPECT_TRUE(store.FlushForRead(Rrd("unit/3.rrd")));
    const LastUpdate written = RrdLastUpdate(Rrd("unit/3.rrd"));
    EXPECT_EQ(written.time, t);
    EXPECT_EQ(written.values.at("temp"), "25.300000");
    EXPECT_EQ(Warnings(), 0u) << LogText();
}

// A daemon that is down costs no reading: each poll writes the files itself and says so once.
TEST_F(StoreTest, ADaemonThatIsDownIsReportedOncePerPollAndTheReadingsAreWrittenDirectly) {
    RrdCachedProcess daemon;
    ASSERT_TRUE(daemon.ready());
    DbStore store({{{3, alpha()}}, {{4, alpha()}}}, tmp.path(), {"a", "b"}, {1, 2}, catalogue.types, prompter);
    store.UseCache(daemon.address());
    daemon.Stop();
    const std::time_t t = Future();
    for (int poll = 0; poll < 2; ++poll) {
        store.BeginUpdates();
        store.Update(*store.Find(1), {{3, {10.0 + poll, 1}}}, t + 600 * poll);
        store.Update(*store.Find(2), {{4, {20.0 + poll, 2}}}, t + 600 * poll);
        EXPECT_TRUE(store.EndUpdates()) << poll;
        EXPECT_EQ(RrdLastUpdate(Rrd("a/3.rrd")).time, t + 600 * poll);
        EXPECT_EQ(RrdLastUpdate(Rrd("b/4.rrd")).values.at("temp"), poll ? "21.000000" : "20.000000");
        EXPECT_EQ(Warnings(), static_cast<size_t>(poll + 1)) << LogText();
    }
    EXPECT_EQ(log.Messages(warning).at(0),
              "rrdcached " + daemon.address() + " cannot be reached: the databases were written directly");
    EXPECT_FALSE(store.FlushForRead(Rrd("a/3.rrd")));
    EXPECT_EQ(store.TakeWriteFailures().count, 0);
}

// A daemon started with a journal and a flush timer shorter than the polling period (as the README
// advises) keeps every reading it accepted over a kill -9: its restart replays the journal, and the next
// poll, on a connection the kill broke, reaches the new daemon instead of writing around it.
TEST_F(StoreTest, ReadingsAcceptedByADaemonKilledBetweenPollsReachTheFilesAfterItsRestart) {
    // The station's programs ignore SIGPIPE: a write to the connection the kill broke fails instead.
    std::signal(SIGPIPE, SIG_IGN);
    RrdCachedProcess daemon(std::chrono::seconds(1));
    ASSERT_TRUE(daemon.ready());
    DbStore store({{{3, alpha()}}}, tmp.path(), {"unit"}, {1}, catalogue.types, prompter);
    store.UseCache(daemon.address());
    const std::time_t t = Future();
    const auto poll = [&](int n) {
        store.BeginUpdates();
        store.Update(*store.Find(1), {{3, {10.0 + n, 1}}}, t + 600 * n);
        return store.EndUpdates();
    };
    EXPECT_FALSE(poll(0));
    EXPECT_FALSE(poll(1));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (daemon.JournalText().find(std::to_string(t + 600) + ":") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    daemon.Kill();
    EXPECT_NE(RrdLastUpdate(Rrd("unit/3.rrd")).time, t + 600);  // nothing reached the file yet
    ASSERT_TRUE(daemon.Start());

    EXPECT_FALSE(poll(2));
    EXPECT_TRUE(store.FlushForRead(Rrd("unit/3.rrd")));
    const std::string fetched = RunRrdtool({"fetch", Rrd("unit/3.rrd").string(), "MAX", "--start",
                                            std::to_string(t - 600), "--end", std::to_string(t + 1200)});
    // The first update of a new database only starts it; each later one fills the step it ends.
    for (const int n : {1, 2})
        EXPECT_NE(fetched.find(std::to_string(t + 600 * n) + ": 1." + std::to_string(n) + "000000000e+01"),
                  std::string::npos)
            << n << "\n" << fetched;
    EXPECT_EQ(RrdLastUpdate(Rrd("unit/3.rrd")).time, t + 1200);
    EXPECT_EQ(Warnings(), 0u) << LogText();
}

TEST(StoreSettings, ReadsTheDaemonAddress) {
    struct Case { const char* file; const char* address; };
    for (const Case& c : {Case{"rrdcached = unix:/run/rrdcached.sock\n", "unix:/run/rrdcached.sock"},
                          Case{"# rrdcached=x\nrrdcached=127.0.0.1:42217", "127.0.0.1:42217"},
                          Case{"rrdcached=/run/r.sock", "/run/r.sock"}, Case{"rrdcached=cache", "cache"},
                          Case{"rrdcached=[::1]:42217", "[::1]:42217"}, Case{"rrdcached=[::1]", "[::1]"},
                          Case{"rrdcached=fe80::1", "fe80::1"}, Case{"rrdcached=x:1\nrrdcached=\n", ""},
                          Case{"rrdcached=\n", ""}, Case{"other=1\n", ""}}) {
        TempFolder tmp;
        WriteFileBytes(tmp / "store.ini", c.file);
        const LoadedSettings<StoreSettings> loaded = LoadStoreSettings(tmp.path());
        EXPECT_EQ(loaded.values.rrdcached, c.address) << c.file;
        EXPECT_TRUE(loaded.problems.empty()) << c.file;
    }
    TempFolder none;
    EXPECT_EQ(LoadStoreSettings(none.path()).values.rrdcached, "");
}

TEST(StoreSettings, NamesAnAddressOfAnotherShapeAndWritesDirectly) {
    for (const std::string address : {"unix:", "unix:run/r.sock", "host:", ":42217", "host:0", "host:65536",
                                      "host:port", "[::1", "[]:1", "[::1]:", "[::1]x", "my host:1"}) {
        TempFolder tmp;
        WriteFileBytes(tmp / "store.ini", "rrdcached=/run/r.sock\nrrdcached=" + address + "\n");
        const LoadedSettings<StoreSettings> loaded = LoadStoreSettings(tmp.path());
        EXPECT_EQ(loaded.values.rrdcached, "") << address;
        EXPECT_EQ(loaded.problems, std::vector<std::string>{"store.ini, строка 2: неверное значение rrdcached=" + address +
                                                            " (допустимо unix:/путь, /путь, узел или узел:порт); "
                                                            "используется прямая запись баз"});
    }
}

}  // namespace
}  // namespace kestal::testing
