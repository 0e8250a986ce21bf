#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/runtime_folder.h"
#include "support/temp_folder.h"

namespace kestal {
namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const fs::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 07777;
}

class RuntimeFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("TMPDIR")) oldTmpDir = old;
        fs::create_directories(tmp / "run");
        ::setenv("XDG_RUNTIME_DIR", (tmp / "run").c_str(), 1);
        ::setenv("TMPDIR", tmp.path().c_str(), 1);
    }
    // Later temporary folders of the same process must not be made inside this one, which goes.
    void TearDown() override {
        if (oldTmpDir)
            ::setenv("TMPDIR", oldTmpDir->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    testing::TempFolder tmp;
    std::optional<std::string> oldTmpDir;
};

// A start under su or cron (no XDG_RUNTIME_DIR) found the lock of the desktop's station but not its
// channel: the folder must not depend on the session.
TEST_F(RuntimeFolderTest, IsTheSamePrivatePerUserFolderWithOrWithoutTheSessionsRuntimeDirectory) {
    const fs::path expected = tmp / ("kestal-" + std::to_string(::getuid()));
    EXPECT_EQ(UserRuntimeFolder(), expected);
    EXPECT_EQ(ModeOf(expected), 0700u);
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(UserRuntimeFolder(), expected);  // and the second call reuses it
}

TEST_F(RuntimeFolderTest, RefusesAFolderOthersCanWriteOrALink) {
    const fs::path folder = tmp / ("kestal-" + std::to_string(::getuid()));
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0777);
    EXPECT_TRUE(UserRuntimeFolder().empty());

    fs::remove(folder);
    fs::create_directory(tmp / "elsewhere");
    ::chmod((tmp / "elsewhere").c_str(), 0700);
    fs::create_directory_symlink(tmp / "elsewhere", folder);
    EXPECT_TRUE(UserRuntimeFolder().empty());
}

}  // namespace
}  // namespace kestal
