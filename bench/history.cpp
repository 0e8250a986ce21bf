// How long the station takes to draw a month of one parameter and to export a year of a board (8 data
// sources, a reading every ten minutes for a year), next to the same work done by hand on the same
// file: the same rrd_graph / rrd_xport arguments given straight to the RRDtool library in this process,
// and the same command run as "rrdtool graph ..." / "rrdtool xport ..." (one process each time).
//
// Then what the graph window does while the operator explores a month of one parameter with its limit
// lines and the comparison with the month before: the redraw after a zoom (the half of the month
// dragged across the picture drawn in memory, and the values behind it read), and the reading under
// the mouse (the nearest step of those values and the line that tells it). bench_graph_window times
// the same in the window itself, painting included.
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
#include "model/graph_naming.h"
#include "model/graph_span.h"
#include "platform/prompter.h"
#include "store/board_export.h"
#include "store/board_graph.h"
#include "store/board_history.h"
#include "store/db_store.h"
#include "history_bench.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

class PrintingPrompter : public kestal::Prompter {
public:
    void Show(const std::string& text, const std::string&) override { std::fprintf(stderr, "message: %s\n", text.c_str()); }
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

    const kestal::board_type::Catalogue catalogue = {BenchType()};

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

    std::printf("graph window, a month of one parameter with limit lines and the month before (%d runs):\n", runs);
    const kestal::HistoryBoard history = unit.HistoryBoards().at(0);
    const kestal::GraphSubject subject = kestal::MakeGraphSubject(1, "unit", history.key, catalogue[0]);
    auto windowOptions = [&](const kestal::TimeSpan& span) {
        kestal::GraphOptions options = kestal::PlainGraph(0);
        options.title = kestal::GraphTitle(subject, options.params, span.start, span.end);
        options.limitLines = true;
        options.compare = true;
        options.tag = false;
        return options;
    };
    const fs::path picture = folder / "rrd" / kestal::kGraphPictureName;
    const kestal::TimeSpan month{end - kMonth, end};
    std::string error;
    const kestal::GraphPicture monthPicture =
        kestal::DrawBoardGraph(history, windowOptions(month), month.start, month.end, picture, log, error);
    // The operator drags across the middle half of the plot.
    const kestal::TimeSpan zoomed = kestal::SpanBetweenPixels(monthPicture, monthPicture.graphLeft + 175,
                                                               monthPicture.graphLeft + 525, end);
    kestal::GraphValues values;
    Report("redraw after a zoom (picture and values)", Time(runs, [&] {
               const kestal::GraphPicture drawn = kestal::DrawBoardGraph(history, windowOptions(zoomed), zoomed.start,
                                                                         zoomed.end, {}, log, error);
               values = kestal::ReadBoardValues(history, {0}, zoomed.start, zoomed.end, log, error);
               return drawn.drawn && values.Rows() > 0;
           }));
    const kestal::GraphPicture zoomedPicture =
        kestal::DrawBoardGraph(history, windowOptions(zoomed), zoomed.start, zoomed.end, picture, log, error);
    int column = zoomedPicture.graphLeft;
    std::string line;
    Report("value readout under the mouse", Time(runs, [&] {
               column = zoomedPicture.graphLeft + (column - zoomedPicture.graphLeft + 37) % zoomedPicture.graphWidth;
               const auto step = kestal::NearestStep(values, kestal::TimeAtPixel(zoomedPicture, column));
               if (step) line = kestal::DescribeStep(*step, {"p0"}, values.limits);
               return step.has_value();
           }));
    std::printf("  zoomed to %.1f days, %zu steps of %lld s; under the mouse: %s\n",
                static_cast<double>(zoomed.Length()) / 86400, values.Rows(), static_cast<long long>(values.step),
                line.c_str());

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
