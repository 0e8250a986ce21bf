#pragma once
// A station folder for tests: a temporary folder with the shipped catalogue in data/, ways to write
// its files, and the SNMP settings that suit simulated units on loopback (short waits, so that silent
// units cost little).
#include <chrono>
#include <filesystem>
#include <string>

#include "snmp/snmp_settings_file.h"
#include "support/temp_folder.h"

namespace kestal::testing {

class TestStation {
public:
    TestStation() {
        std::filesystem::create_directories(data());
        std::filesystem::copy_file(std::filesystem::path(KESTAL_SOURCE_DIR) / "data/boards.json", data() / "boards.json");
    }

    const std::filesystem::path& path() const { return folder_.path(); }
    std::filesystem::path data() const { return folder_ / "data"; }
    std::filesystem::path rrd() const { return folder_ / "rrd"; }
    std::filesystem::path file(const std::string& name) const { return data() / name; }

    void Write(const std::string& name, const std::string& bytes) const { WriteFileBytes(file(name), bytes); }
    std::string Read(const std::string& name) const { return ReadFileBytes(file(name)); }

private:
    TempFolder folder_;
};

// Units answer the community "public"; a request gives up after 0.1 s and one retry.
inline SnmpSettings FastSnmp() {
    SnmpSettings settings;
    settings.community = "public";
    settings.timeout = std::chrono::milliseconds(100);
    settings.retries = 1;
    return settings;
}

// Lines joined with CR LF, each line ended: the shape of the station's own files.
inline std::string CrLf(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

}  // namespace kestal::testing
