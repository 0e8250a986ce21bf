#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/atomic_file.h"
#include "support/temp_folder.h"

namespace kestal {
namespace {

using testing::ReadFileBytes;
using testing::TempFolder;
using testing::WriteFileBytes;

TEST(AtomicFile, ReplacesContentAndCreatesFolders) {
    TempFolder tmp;
    auto path = tmp / "a/b/file.txt";
    ASSERT_TRUE(WriteFileAtomically(path, "first"));
    ASSERT_TRUE(WriteFileAtomically(path, "second"));
    EXPECT_EQ(ReadFileBytes(path), "second");
    // Nothing but the file itself is left in the folder.
    int entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(tmp / "a/b")) ++entries;
    EXPECT_EQ(entries, 1);
}

// Before, the temporary file was named after the target and 8 bytes longer: a name of 248 bytes or more
// passed the file system's limit of 255 and could not be written at all.
TEST(AtomicFile, TheLongestNameIsWritten) {
    TempFolder tmp;
    const std::filesystem::path path = tmp / std::string(255, 'n');
    ASSERT_TRUE(WriteFileAtomically(path, "first"));
    ASSERT_TRUE(WriteFileAtomically(path, "second"));
    EXPECT_EQ(ReadFileBytes(path), "second");
}

TEST(AtomicFile, FailedWriteLeavesTheOldFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    TempFolder tmp;
    auto path = tmp / "locked/file.txt";
    WriteFileBytes(path, "old content");
    ::chmod((tmp / "locked").c_str(), 0555);
    EXPECT_FALSE(WriteFileAtomically(path, "new content"));
    ::chmod((tmp / "locked").c_str(), 0755);
    EXPECT_EQ(ReadFileBytes(path), "old content");
}

TEST(AtomicFile, FailedRenameLeavesTheOldFileAndNoTemporary) {
    TempFolder tmp;
    // A folder in the file's place makes the final rename fail, also for root.
    std::filesystem::create_directories(tmp / "target/inner");
    EXPECT_FALSE(WriteFileAtomically(tmp / "target", "new content"));
    EXPECT_TRUE(std::filesystem::is_directory(tmp / "target/inner"));
    int entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(tmp.path())) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(AtomicFile, DamagedFileIsSetAsideUnderANewName) {
    TempFolder tmp;
    WriteFileBytes(tmp / "data.ini", "one");
    EXPECT_EQ(SetAsideDamagedFile(tmp / "data.ini"), tmp / "data.ini.damaged");
    WriteFileBytes(tmp / "data.ini", "two");
    EXPECT_EQ(SetAsideDamagedFile(tmp / "data.ini"), tmp / "data.ini.damaged.1");
    EXPECT_EQ(ReadFileBytes(tmp / "data.ini.damaged"), "one");
    EXPECT_EQ(ReadFileBytes(tmp / "data.ini.damaged.1"), "two");
    EXPECT_FALSE(std::filesystem::exists(tmp / "data.ini"));
    EXPECT_TRUE(SetAsideDamagedFile(tmp / "missing").empty());
}

}  // namespace
}  // namespace kestal

namespace kestal {
namespace {

// Under DeferredNewFileSync a new file skips its own flush: it is still in place whole at once, with
// its mode, beside a replaced one, and no temporary file is left, nested or not.
TEST(AtomicFile, FilesWrittenUnderADeferredSyncAreInPlaceAtOnce) {
    testing::TempFolder tmp;
    testing::WriteFileBytes(tmp / "old.txt", "old");
    {
        DeferredNewFileSync outer;
        ASSERT_TRUE(WriteFileAtomically(tmp / "u" / "new.txt", "new"));
        {
            DeferredNewFileSync inner;
            ASSERT_TRUE(WriteFileAtomically(tmp / "secret", "s", 0600));
            ASSERT_TRUE(WriteFileAtomically(tmp / "old.txt", "replaced"));
        }
        EXPECT_EQ(testing::ReadFileBytes(tmp / "u" / "new.txt"), "new");
    }
    EXPECT_EQ(testing::ReadFileBytes(tmp / "old.txt"), "replaced");
    EXPECT_EQ(testing::ReadFileBytes(tmp / "secret"), "s");
    struct stat st {};
    ASSERT_EQ(::stat((tmp / "secret").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    size_t entries = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tmp.path())) {
        EXPECT_EQ(entry.path().filename().string().rfind(".kestal-", 0), std::string::npos) << entry.path();
        ++entries;
    }
    EXPECT_EQ(entries, 4u);  // old.txt, secret, u, u/new.txt
}

}  // namespace
}  // namespace kestal
