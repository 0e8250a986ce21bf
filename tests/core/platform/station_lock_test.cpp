// One writer per station folder: the lock of data/station.lock, who holds it, and a holder that died.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/station_lock.h"
#include "support/temp_folder.h"

namespace kestal {
namespace {

using namespace std::chrono_literals;
using testing::TempFolder;

TEST(StationLock, ASecondWriterWaitsAndIsToldWhoHoldsTheStation) {
    TempFolder data;
    std::optional<StationLock> first(std::in_place, data.path(), "kestal", 0ms);
    ASSERT_TRUE(first->Held()) << first->Error();
    const auto start = std::chrono::steady_clock::now();
    StationLock second(data.path(), "kestal-cli poll", 300ms);
    EXPECT_FALSE(second.Held());
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
    const std::string pid = std::to_string(::getpid());
    EXPECT_EQ(second.Holder().rfind("kestal, процесс " + pid + ", с 20", 0), 0u) << second.Holder();
    EXPECT_NE(second.RefusalText("/st").find("(" + second.Holder() + ")"), std::string::npos);
    first.reset();
    StationLock third(data.path(), "kestal-cli poll", 0ms);
    EXPECT_TRUE(third.Held());
}

// The system lets a lock go with its process: the file still names the dead holder, and is taken over.
TEST(StationLock, TheLockOfAProgramThatDiedIsTakenOver) {
    TempFolder data;
    const pid_t child = ::fork();
    if (child == 0) {
        StationLock held(data.path(), "kestal", 0ms);
        ::_exit(held.Held() ? 0 : 1);  // no destructor: as if killed
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(testing::ReadFileBytes(data / "station.lock").find(std::to_string(child)), std::string::npos);
    StationLock next(data.path(), "kestal-cli poll", 0ms);
    EXPECT_TRUE(next.Held());
}

// Before, a lock file removed or replaced under its holder let the next writer take the station beside
// it. The holder writes its note anew, and the writer after that is told who holds the station.
TEST(StationLock, ALockFileRemovedOrReplacedUnderItsHolderLetsNoSecondWriterIn) {
    const std::vector<std::pair<const char*, std::function<void(const std::filesystem::path&)>>> changes{
        {"removed", [](const std::filesystem::path& file) { std::filesystem::remove(file); }},
        {"replaced",
         [](const std::filesystem::path& file) {
             testing::WriteFileBytes(file.parent_path() / "other", "");
             std::filesystem::rename(file.parent_path() / "other", file);
         }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        TempFolder data;
        StationLock holder(data.path(), "kestal", 0ms);
        ASSERT_TRUE(holder.Held()) << holder.Error();
        change(data / "station.lock");
        StationLock second(data.path(), "kestal-cli poll", 0ms);
        EXPECT_FALSE(second.Held());
        EXPECT_TRUE(holder.Keep());
        StationLock third(data.path(), "kestal-cli poll", 0ms);
        EXPECT_FALSE(third.Held());
        EXPECT_EQ(third.Holder().rfind("kestal, процесс " + std::to_string(::getpid()) + ", с 20", 0), 0u)
            << third.Holder();
    }
}

// A data folder moved away under its holder guards nothing at the path any more: the holder is told,
// and the folder now at the path can be taken.
TEST(StationLock, AHolderIsToldWhenItsDataFolderWasMovedAway) {
    TempFolder station;
    StationLock holder(station / "data", "kestal", 0ms);
    ASSERT_TRUE(holder.Held()) << holder.Error();
    EXPECT_TRUE(holder.Keep());
    std::filesystem::rename(station / "data", station / "data.old");
    std::filesystem::create_directories(station / "data");
    EXPECT_FALSE(holder.Keep());
    StationLock next(station / "data", "kestal-cli poll", 0ms);
    EXPECT_TRUE(next.Held());
}

}  // namespace
}  // namespace kestal
