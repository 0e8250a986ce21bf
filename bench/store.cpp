// How many board updates per second the database store writes for 1000 boards (100 units of 10
// boards, 8 data sources each), next to the same updates made with the rrdtool command: one process per
// update, as a script would, and one "rrdtool -" process reading all the update commands.
//
// Usage: bench_store [rounds]   (store rounds after one untimed warm-up round; default 5)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/board_type.h"
#include "platform/prompter.h"
#include "store/db_store.h"

// Creates the databases through DbStore in a temporary folder, times its updates, then sends
// further updates to the same files through rrdtool. One timestamp runs through all phases and
// only moves forward, because an RRD file refuses an update that is not later than its last. The
// store lives in an inner block, so it is destroyed before rrdtool touches its files. Results go
// to standard output, the prompter's messages to standard error.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kUnits = 100;
constexpr int kBoardsPerUnit = 10;
// The type's parameters, the readings and the rrdtool arguments all take their length from this;
// rrdtool rejects an update with more values than the file has data sources.
constexpr int kParams = 8;

class SilentPrompter : public kestal::Prompter {
public:
    void Show(const std::string& text, const std::string&) override {
        std::fprintf(stderr, "message: %s\n", text.c_str());
    }
};

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Runs a program with arguments and, when `input` is given, feeds it to its standard input. The
// program's exit status, or -1.
int Run(std::vector<std::string> args, const std::string* input = nullptr) {
    int fds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input) {
        if (::pipe(fds) != 0) return -1;
        posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        // If the child kept this write end of its own input, it would never see end of file.
        posix_spawn_file_actions_addclose(&actions, fds[1]);
    }
    // "rrdtool -" answers commands on standard output, which is dropped here; standard error is
    // inherited, so its errors still show.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    // The pointers lead into `args`, taken by value so that the strings are writable and outlive
    // the spawn.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (input) {
        ::close(fds[0]);
        if (rc == 0) {
            const char* data = input->data();
            size_t left = input->size();
            // A write may take only part of the data, and waits while the pipe is full. The write
            // end must be closed before waitpid, or child and parent would wait for each other.
            while (left > 0) {
                ssize_t n = ::write(fds[1], data, left);
                if (n <= 0) break;
                data += n;
                left -= static_cast<size_t>(n);
            }
        }
        ::close(fds[1]);
    }
    if (rc != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The time and kParams values joined by colons: board 53 at time 1200 gives
// "1200:3.250000:4.250000" and so on up to 10.250000, since 53 % 50 is 3.
std::string UpdateArgument(std::time_t t, int board) {
    std::string text = std::to_string(static_cast<long long>(t));
    for (int p = 0; p < kParams; ++p) text += ":" + std::to_string(board % 50 + p) + ".250000";
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    // Zero, a negative number or text that is no number gives one round.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/kestal-bench-store-XXXXXX";
    if (!::mkdtemp(tmpl)) return 1;
    const fs::path folder = tmpl;

    kestal::board_type::BoardType type;
    type.name = "Bench";
    type.index = 1;
    type.board_names = {"BENCH"};
    for (int p = 0; p < kParams; ++p) {
        kestal::board_type::BoardParam param;
        param.name = "p" + std::to_string(p);
        param.source_type = "GAUGE";
        type.params.push_back(param);
    }
    // The boards below are given a pointer to this element, so the catalogue is declared before
    // the lists and the store and outlives them.
    const kestal::board_type::Catalogue catalogue = {type};

    std::vector<kestal::BoardList> lists;
    std::vector<std::string> names;
    std::vector<int> ids;
    for (int u = 0; u < kUnits; ++u) {
        kestal::BoardList boards;
        for (int b = 0; b < kBoardsPerUnit; ++b) boards.emplace_back(b + 1, &catalogue[0]);
        lists.push_back(boards);
        names.push_back("unit" + std::to_string(u));
        ids.push_back(u + 1);
    }
    kestal::UnitReadings readings;  // every board, by slot
    // Every unit gets these same readings; slot 3 (b = 2), for example, holds 3, 4 and so on up to
    // 10.
    for (int b = 0; b < kBoardsPerUnit; ++b)
        for (int p = 0; p < kParams; ++p) readings[b + 1].push_back(b * 1.5 + p);

    SilentPrompter prompter;
    const int boards = kUnits * kBoardsPerUnit;
    // A multiple of 600 lying 601 to 1200 s ahead: 1000 becomes 1800. The first update is thus
    // later than databases created now.
    std::time_t t = (std::time(nullptr) / 600 + 2) * 600;
    double storeFirst = 0, storeSteady = 0;
    std::vector<fs::path> files;
    {
        auto started = Clock::now();
        kestal::DbStore store(lists, folder / "store", names, ids, catalogue, prompter);
        const double creation = Seconds(started);
        std::vector<kestal::UnitDb*> records;
        for (size_t u = 0; u < ids.size(); ++u) {
            records.push_back(store.Find(ids[u]));
            // Paths are kept in unit order, then slot order, so files[53] is unit5's slot 4; the
            // rrdtool phases index by this.
            for (const kestal::UnitBoard& board : lists[u])
                files.push_back(records.back()->FindBoard({board.slot})->path);
        }

        // The first round also writes every unit's board record and limit files; later rounds find
        // them unchanged.
        started = Clock::now();
        for (kestal::UnitDb* record : records) store.Update(*record, readings, t);
        storeFirst = boards / Seconds(started);
        started = Clock::now();
        for (int r = 1; r <= rounds; ++r) {
            t += 600;
            for (kestal::UnitDb* record : records) record->Update(readings, t);
        }
        // The cast makes the product a double, so a large round count cannot overflow int.
        storeSteady = static_cast<double>(boards) * rounds / Seconds(started);
        std::printf("boards: %d (%d units x %d boards, %d data sources each)\n", boards, kUnits,
                    kBoardsPerUnit, kParams);
        std::printf("store: created %d databases in %.2f s\n", boards, creation);
    }
    std::printf("store Update, first round (with file writes): %.0f board updates/s\n", storeFirst);
    std::printf("store Update, %d further rounds:              %.0f board updates/s\n", rounds,
                storeSteady);

    // The same files, later times: one rrdtool process per update.
    t += 600;
    auto started = Clock::now();
    int failures = 0;
    // Each run is waited for before the next starts, so process start and exit count in the rate;
    // failed updates count too and are only noted.
    for (int b = 0; b < boards; ++b)
        if (Run({"rrdtool", "update", files[static_cast<size_t>(b)].string(), UpdateArgument(t, b)}) != 0)
            ++failures;
    const double perProcess = boards / Seconds(started);
    std::printf("rrdtool update command, one process per update: %.0f board updates/s%s\n", perProcess,
                failures ? " (some failed)" : "");

    // One "rrdtool -" process reading all the updates.
    t += 600;
    // Built before the clock starts, so that only the process and its input are timed.
    std::string commands;
    for (int b = 0; b < boards; ++b)
        commands += "update " + files[static_cast<size_t>(b)].string() + " " + UpdateArgument(t, b) + "\n";
    started = Clock::now();
    int status = Run({"rrdtool", "-"}, &commands);
    const double piped = boards / Seconds(started);
    std::printf("rrdtool - (one process, %d update commands):   %.0f board updates/s%s\n", boards, piped,
                status != 0 ? " (failed)" : "");

    // With an error code, a failed removal does not throw.
    std::error_code ec;
    fs::remove_all(folder, ec);
    return 0;
}
