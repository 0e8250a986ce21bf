#pragma once
// A file system of its own for a test of a full disk: a small tmpfs mounted on a temporary folder, that
// Fill() leaves without room and Free() gives its room back. Mounting takes the right to (root, as in
// CI); where it is not given, mounted() is false and the test skips. Unmounted when the object goes,
// also when the test fails.
#include <cstddef>
#include <filesystem>

#include "support/temp_folder.h"

namespace kestal::testing {

class SmallFileSystem {
public:
    explicit SmallFileSystem(size_t bytes = 4 * 1024 * 1024);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    // Its root.
    const std::filesystem::path& path() const { return root_; }

    // Writes a filler file until no byte more fits. True when the file system is then full.
    bool Fill();
    // Removes the filler.
    void Free();

private:
    std::filesystem::path Filler() const { return root_ / ".filler"; }

    TempFolder folder_;
    std::filesystem::path root_;
    bool mounted_ = false;
};

}  // namespace kestal::testing
