#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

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
        fs::create_directories(tmp / "run");
        ::setenv("XDG_RUNTIME_DIR", (tmp / "run").c_str(), 1);
        ::setenv("TMPDIR", tmp.path().c_str(), 1);
    }
    testing::TempFolder tmp;
};

TEST_F(RuntimeFolderTest, IsAPrivateFolderUnderTheUsersRuntimeDirectory) {
    EXPECT_EQ(UserRuntimeFolder(), tmp / "run" / "kestal");
    EXPECT_EQ(ModeOf(tmp / "run" / "kestal"), 0700u);
    EXPECT_EQ(UserRuntimeFolder(), tmp / "run" / "kestal");  // the second call reuses it
}

TEST_F(RuntimeFolderTest, FallsBackToAPerUserFolderInTheTemporaryFolder) {
    ::unsetenv("XDG_RUNTIME_DIR");
    const fs::path expected = tmp / ("kestal-" + std::to_string(::getuid()));
    EXPECT_EQ(UserRuntimeFolder(), expected);
    EXPECT_EQ(ModeOf(expected), 0700u);
}

TEST_F(RuntimeFolderTest, RefusesAFolderOthersCanWriteOrALink) {
    const fs::path folder = tmp / "run" / "kestal";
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
