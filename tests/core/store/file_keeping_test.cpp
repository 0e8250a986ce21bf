// A kept file is saved again only when its content changed or the file changed behind the store's back.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

#include "platform/text_file.h"
#include "store/file_keeping.h"
#include "support/temp_folder.h"

namespace kestal {
namespace {

ino_t InodeOf(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST(KeptFile, WritesOnlyWhatChangedOnDiskOrInMemory) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> behindTheBack;  // done between the two saves
        std::string second;                                                // content of the second save
        bool written;
    };
    const Case cases[] = {
        {"same content", [](const auto&) {}, "1\r\n2\r\n", false},
        {"new content", [](const auto&) {}, "1\r\n3\r\n", true},
        {"file removed", [](const auto& path) { std::filesystem::remove(path); }, "1\r\n2\r\n", true},
        {"file edited, same size", [](const auto& path) { testing::WriteFileBytes(path, "9\r\n9\r\n"); },
         "1\r\n2\r\n", true},
    };
    for (const Case& c : cases) {
        testing::TempFolder folder;
        const std::filesystem::path path = folder / "3.txt";
        KeptFile file;
        ASSERT_TRUE(file.Rewrite(path, "1\r\n2\r\n")) << c.name;
        c.behindTheBack(path);
        const ino_t before = InodeOf(path);
        ASSERT_TRUE(file.Rewrite(path, c.second)) << c.name;
        EXPECT_EQ(InodeOf(path) != before, c.written) << c.name;  // every write puts a new file in place
        EXPECT_EQ(ReadWholeFile(path), c.second) << c.name;
    }
}

}  // namespace
}  // namespace kestal
