// How long the station takes to draw a month of one parameter and to export a year of a board (8 data
// sources, a reading every ten minutes for a year), next to the same work done by hand on the same
// file: the same rrd_graph / rrd_xport arguments given straight to the RRDtool library in this process,
// and the same command run as "rrdtool graph ..." / "rrdtool xport ..." (one process each time).
//
// Usage: bench_history [runs]   (timed runs of each, after one untimed warm-up; default 10)
#include <fcntl.h>
#include <rrd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/board_type.h"
#include "platform/prompter.h"
#include "store/board_export.h"
#include "store/board_graph.h"
#include "store/db_store.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kParams = 8;
constexpr long kStep = 600;
constexpr long kYear = 365L * 86400;
constexpr long kMonth = 31L * 86400;

class PrintingPrompter : public kestal::Prompter {
public:
    void Show(const std::string& text, const std::string&) override { std::fprintf(stderr, "message: %s\n", text.c_str()); }
    bool Ask(const std::string&, const std::string&) override { return true; }
};

// Runs a program, its standard output thrown away; its exit status, or -1.
int Run(std::vector<std::string> args) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
    std::printf("  %-44s min %7.1f  median %7.1f  max %7.1f ms\n", what, ms.front(), ms[ms.size() / 2], ms.back());
}

// A year of readings, written with the library in batches.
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

// Gives `args` (whose first element is RRDtool's program name) to `call` in this process.
template <class Call>
bool Library(std::vector<std::string> args, Call call) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    const bool ok = call(static_cast<int>(argv.size()), argv.data());
    rrd_clear_error();
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    char tmpl[] = "/tmp/kestal-bench-history-XXXXXX";
    if (!::mkdtemp(tmpl)) return 1;
    const fs::path folder = tmpl;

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
    const kestal::board_type::Catalogue catalogue = {type};

    const long end = std::time(nullptr) / kStep * kStep;
    const fs::path database = folder / "rrd" / "unit" / "3.rrd";
    fs::create_directories(database.parent_path());
    const auto written = Clock::now();
    if (!WriteYear(database, end)) {
        std::fprintf(stderr, "cannot write %s: %s\n", database.c_str(), rrd_get_error());
        return 1;
    }
    std::printf("a year of %d data sources written in %.1f s\n", kParams,
                std::chrono::duration<double>(Clock::now() - written).count());

    PrintingPrompter prompter;
    kestal::DiagLogger log;
    kestal::DbStore store({{{3, &catalogue[0]}}}, folder, {"unit"}, {1}, catalogue, prompter);
    kestal::UnitDb& unit = *store.Find(1);
    unit.SetBound(3, 0, 10, 90);  // the two-colour graph, the station's heavier case
    const kestal::BoardDb& board = *unit.FindBoard({3});

    const fs::path byHand = folder / "by-hand.png";
    std::vector<std::string> graph =
        kestal::GraphArguments(board, unit.LimitsOf(3), 0, end - kMonth, end, byHand.string());
    std::vector<std::string> xport = kestal::ExportArguments(board, end - kYear, end);
    std::vector<std::string> graphCommand = {"rrdtool", "graph"};
    graphCommand.insert(graphCommand.end(), graph.begin() + 1, graph.end());
    std::vector<std::string> xportCommand = {"rrdtool"};
    xportCommand.insert(xportCommand.end(), xport.begin(), xport.end());

    std::printf("graph of a month of one parameter (%d runs):\n", runs);
    Report("station (UnitDb::Graph)", Time(runs, [&] { return unit.Graph(end - kMonth, end, kestal::BoardKey{3}, 0).drawn; }));
    Report("rrd_graph, same arguments, in process", Time(runs, [&] {
               return Library(graph, [](int n, char** a) {
                   char** prints = nullptr;
                   int x = 0, y = 0;
                   double lo = 0, hi = 0;
                   const int rc = rrd_graph(n, a, &prints, &x, &y, nullptr, &lo, &hi);
                   if (prints) {
                       for (char** p = prints; *p; ++p) rrd_freemem(*p);
                       rrd_freemem(prints);
                   }
                   return rc == 0;
               });
           }));
    Report("rrdtool graph command", Time(runs, [&] { return Run(graphCommand) == 0; }));

    const fs::path csv = folder / "year.csv";
    std::printf("export of a year of the board, %d columns (%d runs):\n", kParams, runs);
    Report("station (UnitDb::Export, CSV file)", Time(runs, [&] { return unit.Export(end - kYear, end, kestal::BoardKey{3}, csv).written; }));
    Report("rrd_xport, same arguments, in process", Time(runs, [&] {
               std::string error;
               kestal::RunExport(xport, log, error);
               return error.empty();
           }));
    Report("rrdtool xport command (XML to /dev/null)", Time(runs, [&] { return Run(xportCommand) == 0; }));

    // What was timed: the rows and the unknown values of the file written.
    std::ifstream file(csv);
    int rows = -1;
    int unknown = 0;
    for (std::string line; std::getline(file, line); ++rows) {
        for (size_t at = line.find("#N/A"); at != std::string::npos; at = line.find("#N/A", at + 1)) ++unknown;
    }
    std::printf("the CSV file: %d rows of %d values, %d of them unknown\n", rows, kParams, unknown);

    std::error_code ec;
    fs::remove_all(folder, ec);
    return 0;
}
