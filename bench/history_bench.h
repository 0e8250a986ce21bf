#pragma once
// What the history benchmarks share: a board type of eight parameters, a year of its readings (one
// every ten minutes) written into a database as the station lays it out, and the timing of runs.
#include <rrd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/board_type.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kParams = 8;
constexpr long kStep = 600;
constexpr long kYear = 365L * 86400;
constexpr long kMonth = 31L * 86400;

// Parameters p0 ... p7, GAUGE.
kestal::board_type::BoardType BenchType() {
    kestal::board_type::BoardType type;
    type.name = "Bench";
    type.index = 1;
    type.board_names = {"BENCH"};
    for (int p = 0; p < kParams; ++p) {
        kestal::board_type::BoardParam param;
        param.name = "p" + std::to_string(p);
        param.label = "p" + std::to_string(p);
        param.source_type = "GAUGE";
        type.params.push_back(param);
    }
    return type;
}

// Milliseconds of each of `runs` calls of `work`, after one call not counted.
std::vector<double> Time(int runs, const std::function<bool()>& work) {
    if (!work()) {
        std::fprintf(stderr, "the work failed\n");
        std::exit(1);
    }
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto started = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    }
    std::sort(times.begin(), times.end());
    return times;
}

void Report(const char* what, const std::vector<double>& ms) {
    std::printf("  %-44s min %8.3f  median %8.3f  max %8.3f ms\n", what, ms.front(), ms[ms.size() / 2], ms.back());
}

// A year of readings up to `end`, written with the library in batches.
bool WriteYear(const fs::path& file, long end) {
    std::vector<std::string> create = {"DS:p0:GAUGE:1200:U:U"};
    for (int p = 1; p < kParams; ++p) create.push_back("DS:p" + std::to_string(p) + ":GAUGE:1200:U:U");
    for (const char* rra : {"RRA:MAX:0.999:1:6", "RRA:AVERAGE:0.999:6:168", "RRA:AVERAGE:0.999:24:365",
                            "RRA:AVERAGE:0.999:1008:162"})
        create.push_back(rra);
    std::vector<const char*> createArgv;
    for (const std::string& c : create) createArgv.push_back(c.c_str());
    const long start = end - kYear;
    if (rrd_create_r2(file.c_str(), kStep, start - 1, 0, nullptr, nullptr, static_cast<int>(createArgv.size()),
                      createArgv.data()) != 0)
        return false;
    std::vector<std::string> batch;
    for (long t = start; t <= end; t += kStep) {
        std::string text = std::to_string(t);
        for (int p = 0; p < kParams; ++p) text += ":" + std::to_string((t / kStep + p * 7) % 100) + ".5";
        batch.push_back(text);
        if (batch.size() == 5000 || t + kStep > end) {
            std::vector<const char*> argv;
            for (const std::string& b : batch) argv.push_back(b.c_str());
            if (rrd_update_r(file.c_str(), nullptr, static_cast<int>(argv.size()), argv.data()) != 0) return false;
            batch.clear();
        }
    }
    return true;
}

}  // namespace
