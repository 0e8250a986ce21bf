#pragma once
// What the fuzz targets share. Most readers take a path, so each input is written to a file in a folder
// of this process under /dev/shm (memory, no disk wear at tens of thousands of inputs a second), made at
// the first input and removed at exit. Nothing is written anywhere else.
#include <stdlib.h>

#include <boost/log/core.hpp>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace kestal::fuzz {

// The readers report through return values; anything logged (a poller's warnings) is dropped, so that
// a target prints nothing while it finds nothing.
inline void DropLogRecords() { boost::log::core::get()->set_logging_enabled(false); }

// Never destroyed, so that the exit handler that removes the folder can still name it.
inline const std::filesystem::path& PrivateFolder() {
    static const std::filesystem::path* folder = [] {
        char pattern[] = "/dev/shm/kestal-fuzz-XXXXXX";
        if (!mkdtemp(pattern)) abort();
        auto* made = new std::filesystem::path(pattern);
        atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(PrivateFolder(), ec);
        });
        DropLogRecords();
        return made;
    }();
    return *folder;
}

// Writes the input as the file `name` of the private folder (replacing the previous input) and returns
// its path.
inline std::filesystem::path WriteInput(const std::string& name, const uint8_t* data, size_t size) {
    const std::filesystem::path path = PrivateFolder() / name;
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) abort();
    if (size > 0 && fwrite(data, 1, size, file) != size) abort();
    if (fclose(file) != 0) abort();
    return path;
}

}  // namespace kestal::fuzz
