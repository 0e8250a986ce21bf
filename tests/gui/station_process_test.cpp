// The station as a program: one per user, a second start brings the first one's window to the front,
// the lock and channel are released when the station ends, and a request to end from the system
// closes it cleanly. Every test gives its programs their own temporary folder, which holds the runtime
// folder (the lock and the channel), so tests never meet each other's stations.
#include <gtest/gtest.h>

#include <algorithm>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <wx/ipc.h>
#include <wx/snglinst.h>

#include "app/instance_channel.h"
#include "gui/gui_test_support.h"
#include "gui/kestal_process.h"
#include "support/run_process.h"
#include "gui/x_screen.h"
#include "support/temp_folder.h"

namespace kestal {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::KestalProcess;
using testing::WaitUntil;

constexpr auto kLimit = 20s;

class StationProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(tmp / "home");
        fs::create_directories(tmp / "run");
        ::chmod((tmp / "run").c_str(), 0700);
        ::setenv("HOME", (tmp / "home").c_str(), 1);
        if (const char* old = std::getenv("TMPDIR")) oldTmpDir = old;
        ::setenv("TMPDIR", tmp.path().c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (tmp / "run").c_str(), 1);
        ::setenv("NO_AT_BRIDGE", "1", 1);
        service = ChannelService();
        ASSERT_FALSE(service.empty());
        ASSERT_TRUE(screen.ok()) << "no X display";
    }

    // The temporary folder goes with the test: later temporary folders must not be made inside it.
    void TearDown() override {
        if (oldTmpDir)
            ::setenv("TMPDIR", oldTmpDir->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

    std::unique_ptr<KestalProcess> Start(const std::string& name) {
        if (!fs::exists(tmp / "station")) testing::ProvideShippedData(tmp / "station");
        return std::make_unique<KestalProcess>(
            std::vector<std::string>{"--station", (tmp / "station").string()}, tmp / (name + ".err"));
    }

    // Waits until the station shows its window and listens on its channel.
    void WaitUntilRunning(KestalProcess& station) {
        ASSERT_TRUE(WaitUntil([&] { return screen.StackPositionOfProcess(station.pid()) >= 0; }, kLimit))
            << "no window";
        ASSERT_TRUE(WaitUntil([&] { return testing::SomeoneListens(service); }, kLimit)) << "no channel";
    }

    bool StationAboveCover(KestalProcess& station) {
        return screen.StackPositionOfProcess(station.pid()) > screen.StackPositionOfCover();
    }

    testing::TempFolder tmp;
    std::optional<std::string> oldTmpDir;
    fs::path service;
    testing::XScreen screen;
};

TEST_F(StationProcessTest, ASecondStartRaisesTheFirstWindowAndEnds) {
    auto first = Start("first");
    WaitUntilRunning(*first);
    screen.ShowCover();
    ASSERT_FALSE(StationAboveCover(*first));

    auto second = Start("second");
    const std::optional<int> status = second->WaitForExit(kLimit);
    ASSERT_TRUE(status.has_value()) << "the second start did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);

    EXPECT_TRUE(WaitUntil([&] { return StationAboveCover(*first); }, kLimit));
    EXPECT_FALSE(first->WaitForExit(0ms).has_value());
}

// The window is the station's one writer for its whole run: a command of kestal-cli that would write
// its files waits a moment, then leaves the station alone and names the window; once the window has
// ended, it writes.
TEST_F(StationProcessTest, AWritingCommandLeavesTheStationToTheRunningWindowAndNamesIt) {
    auto station = Start("station");
    WaitUntilRunning(*station);
    const std::vector<std::string> limits{std::string(KESTAL_BIN_DIR) + "/kestal-cli", "--station",
                                          (tmp / "station").string(), "limits", "--type", "1", "U_in", "40", "60"};
    const testing::ProcessResult refused = testing::RunProcess(limits);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("(kestal, процесс " + std::to_string(station->pid()) + ", с "), std::string::npos)
        << refused.err;
    station->Signal(SIGTERM);
    ASSERT_TRUE(station->WaitForExit(kLimit).has_value());
    const testing::ProcessResult written = testing::RunProcess(limits);
    EXPECT_EQ(written.status, 0) << written.err;
}

// Started under su or cron (no XDG_RUNTIME_DIR), a second start found the lock but not the channel and
// ended with status 0 without raising anything.
TEST_F(StationProcessTest, ASecondStartWithoutTheSessionsRuntimeDirectoryStillRaisesTheFirst) {
    auto first = Start("first");
    WaitUntilRunning(*first);
    screen.ShowCover();
    ::unsetenv("XDG_RUNTIME_DIR");
    auto second = Start("second");
    const std::optional<int> status = second->WaitForExit(kLimit);
    ASSERT_TRUE(status.has_value()) << "the second start did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_TRUE(WaitUntil([&] { return StationAboveCover(*first); }, kLimit));
}

TEST_F(StationProcessTest, ASecondStartThatCannotReachTheFirstSaysSo) {
    // The lock is held, as by a station still loading, and nobody listens on the channel.
    const fs::path folder = service.parent_path();
    wxSingleInstanceChecker lock;
    ASSERT_TRUE(lock.Create(kInstanceLockName, wxString::FromUTF8(folder.string())));
    ASSERT_FALSE(lock.IsAnotherRunning());
    auto second = Start("second");
    const std::optional<int> status = second->WaitForExit(kLimit);
    ASSERT_TRUE(status.has_value()) << "the second start did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1);
    const std::string said = testing::ReadFileBytes(tmp / "second.err");
    EXPECT_NE(said.find("станция уже запущена"), std::string::npos) << said;
}

TEST_F(StationProcessTest, OnlyRaiseUnderTheTopicExistsDoesAnything) {
    auto station = Start("station");
    WaitUntilRunning(*station);
    screen.ShowCover();

    auto execute = [&](const char* topic, const char* command) {
        wxClient client;
        std::unique_ptr<wxConnectionBase> connection(
            client.MakeConnection("localhost", wxString::FromUTF8(service.string()), topic));
        ASSERT_TRUE(connection);
        EXPECT_TRUE(connection->Execute(command));
        // The answer to a request comes after the command was handled.
        connection->Request("done");
        connection->Disconnect();
    };
    execute("other", "raise");
    execute("exists", "lower");
    execute("exists", "RAISE");
    wxMilliSleep(500);  // time for a wrongly done raise to reach the screen
    EXPECT_FALSE(StationAboveCover(*station));

    execute("exists", "raise");
    EXPECT_TRUE(WaitUntil([&] { return StationAboveCover(*station); }, kLimit));
}

class StationEndTest : public StationProcessTest, public ::testing::WithParamInterface<int> {};

TEST_P(StationEndTest, TheNextStartRunsNormallyAndHandsOverAgain) {
    const int signal = GetParam();
    auto first = Start("first");
    WaitUntilRunning(*first);
    first->Signal(signal);
    const std::optional<int> status = first->WaitForExit(kLimit);
    ASSERT_TRUE(status.has_value());
    if (signal == SIGTERM) {
        // Asked to end by the system: the window closes without the question.
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
        EXPECT_FALSE(fs::exists(service));
    } else {
        EXPECT_TRUE(fs::exists(fs::symlink_status(service)));  // a crash leaves its socket behind
    }

    auto next = Start("next");
    WaitUntilRunning(*next);
    screen.ShowCover();
    auto another = Start("another");
    ASSERT_TRUE(another->WaitForExit(kLimit).has_value());
    EXPECT_TRUE(WaitUntil([&] { return StationAboveCover(*next); }, kLimit));
}

INSTANTIATE_TEST_SUITE_P(EndedOrCrashed, StationEndTest, ::testing::Values(SIGTERM, SIGKILL),
                         [](const auto& info) { return info.param == SIGTERM ? "Ended" : "Crashed"; });

// A shutdown request used to destroy the window under the open close question; then it waited, on a
// timer, until the operator had answered. Now the question is closed and the station ends at once,
// having written its files.
TEST_F(StationProcessTest, AShutdownDuringTheCloseQuestionClosesItAndEndsTheStation) {
    auto station = Start("station");
    WaitUntilRunning(*station);
    ASSERT_TRUE(screen.RequestClose(station->pid()));  // the window manager's close button
    ASSERT_TRUE(WaitUntil([&] { return screen.WindowCountOfProcess(station->pid()) == 2; }, kLimit))
        << "no close question";

    station->Signal(SIGTERM);
    const std::optional<int> status = station->WaitForExit(kLimit);
    ASSERT_TRUE(status.has_value()) << "the station did not end" << testing::ReadFileBytes(tmp / "station.err");
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

// At log-off nobody answers boxes. Before, SIGTERM under the notice of a damaged timer file left the
// station running, and under a notice shown while the window was made it killed the station at once.
TEST_F(StationProcessTest, SigtermEndsTheStationUnderANoticeShownAtItsStart) {
    struct Case {
        std::string file, content;
    };
    for (const Case& c : {Case{"timer.txt", "10\n"}, Case{"station.ini", "notify=abc\r\n"}}) {
        fs::remove_all(tmp / "station");
        testing::ProvideShippedData(tmp / "station");
        testing::WriteFileBytes(tmp / "station" / "data" / c.file, c.content);
        auto station = Start("station");
        ASSERT_TRUE(WaitUntil(
            [&] {
                const std::vector<std::string> titles = screen.WindowTitlesOfProcess(station->pid());
                return std::find(titles.begin(), titles.end(), "Внимание") != titles.end();
            },
            kLimit))
            << c.file << ": no notice";
        station->Signal(SIGTERM);
        const std::optional<int> status = station->WaitForExit(kLimit);
        ASSERT_TRUE(status.has_value()) << c.file << ": the station did not end";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << c.file << " " << *status;
    }
}

TEST_F(StationProcessTest, AStationFolderThatCannotBeUsedIsAClearErrorWithoutAWindow) {
    testing::WriteFileBytes(tmp / "station", "not a folder");
    auto station = Start("station");
    const std::optional<int> status = station->WaitForExit(kLimit);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2);
    EXPECT_NE(testing::ReadFileBytes(tmp / "station.err").find("is not a folder"), std::string::npos);
    EXPECT_EQ(testing::ReadFileBytes(tmp / "station"), "not a folder");
}

}  // namespace
}  // namespace kestal
