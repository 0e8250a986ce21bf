// Whole-poll benchmark: the poll of `kestal-cli poll` (the node list built from the station's files,
// every unit asked, every reading stored) against unitsim units of four boards each, for several
// network sizes and shares of silent units, on the non-blocking engine and, where it ends in
// reasonable time, one unit after the other. One line per case:
//
//   units silent% engine store  start-up s  poll 1 s  poll 2 s  GET/s  RSS MiB  peak MiB
//
// "start-up" builds the node list from the station's files (no unit is asked), "poll 1" discovers every
// unit (model and board search) and creates the databases, "poll 2" is a poll with every database
// there, the usual case; "kestal-cli limits" is the whole command that shows one board's limits on the
// station the polls left, which opens it from its files, and "kestal-cli poll" the whole command that
// opens the station and polls it (discovering every unit in its poll); GET/s counts the requests
// unitsim received during the asking part of poll 2 (up to the moment its readings are stamped, just
// before they are stored). The cost of silent units is poll 2 of a silent case less poll 2 of
// the 0 % case of the same size. "store" is "direct" (the station writes its databases) or "rrdcached"
// (a private daemon on a unix socket takes the updates) or "remote" (--rrdcached 2: the databases live
// with a private daemon on 127.0.0.1 over TCP, store.ini remote=yes).
//
// With --long-silent 1 the silent units answer at first and fall silent after poll 1; three polls follow
// (each waits their timeout out) and "poll 2" is the fourth after that, when they have been silent for
// three polls in a row: they are only probed, and the poll should cost what it costs without them
// (compare with the 0 % case of the same size). "stats" is the poll's own duration as station.rrd keeps it.
//
// With --hook 1 the station has a webhook channel (notify.ini) to a destination on loopback that takes
// every connection and never answers: the silences of poll 1 are messages its delivery thread tries
// to send while poll 2 runs. Compare with --hook 0 for what a hanging destination costs a poll.
//
//   bench_station_poll [--units N]... [--silent P]... [--concurrent N]... [--rrdcached 0|1|2]...
//                      [--long-silent 0|1]... [--hook 0|1]... [--sequential-max N] [--commands 0|1]
//                      [--repeat N]
// Defaults: 1000 and 10000 units; 0 and 10 % silent; the default bound and 1 (one after the other,
// run only for cases of at most --sequential-max units with no silent unit, default 1000: a silent
// unit costs it a whole timeout window of its own); without and with rrdcached; silent from the start
// (--long-silent 0). --commands 0 leaves out the two kestal-cli commands; --repeat N polls N times like
// poll 2 (a second apart) and adds a line with their median, fastest and slowest.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/log/core.hpp>

#include "catalogue/board_type.h"
#include "network/core_libraries.h"
#include "network/node_list.h"
#include "platform/process_memory.h"
#include "sim_network.h"
#include "snmp/snmp_settings_file.h"
#include "support/rrdcached_process.h"
#include "support/recording_prompter.h"
#include "support/run_process.h"
#include "support/temp_folder.h"
#include "support/unitsim_process.h"

namespace {

using namespace kestal;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

double PeakMiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

double ResidentMiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

// Up to 64 000 loopback addresses of this process: 127.X.Y.Z with X from the process id.
std::string Address(int unit) {
    const int block = 64 + static_cast<int>(::getpid() % 60);
    return "127." + std::to_string(block) + "." + std::to_string(unit / 250) + "." + std::to_string(1 + unit % 250);
}

uint64_t Requests(testing::UnitSimProcess& sim) { return std::strtoull(sim.Counters().c_str(), nullptr, 10); }

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

struct Case {
    int units;
    int silent;
    int concurrent;
    int rrdcached;  // 0: direct, 1: through a daemon, 2: the databases live with a daemon on 127.0.0.1
    bool longSilent;
    bool hook;      // a webhook channel to a destination that never answers
};

// A destination on 127.0.0.1 that takes every connection and never answers, until it goes.
class HangingDestination {
public:
    HangingDestination() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 64) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            std::printf("the hanging destination could not listen\n");
            std::exit(1);
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            for (;;) {
                const int taken = ::accept(listener_, nullptr, nullptr);
                if (taken < 0) return;  // the listener was shut down
                held_.push_back(taken);
            }
        });
    }
    ~HangingDestination() {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
        for (int socket : held_) ::close(socket);
    }
    int port() const { return port_; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::vector<int> held_;
    std::thread thread_;
};

bool runCommands = true;
int repeats = 1;  // polls like poll 2

void Run(const Case& c, const board_type::Catalogue& catalogue) {
    const std::vector<const board_type::BoardType*> types = bench::BenchTypes(catalogue);
    testing::UnitSimProcess sim(
        bench::SimConfig(c.units, c.silent, types, Address, c.longSilent ? "silent = signal 1" : "silent = yes"), 0,
        std::chrono::seconds(120));
    if (!sim.ready()) {
        std::printf("unitsim did not start: %s\n", sim.error().c_str());
        std::exit(1);
    }
    testing::TempFolder station;
    std::filesystem::create_directories(station / "data");
    std::filesystem::copy_file(std::filesystem::path(KESTAL_SOURCE_DIR) / "data/boards.json",
                               station / "data/boards.json");
    std::string list = "[GroupNode]\r\nbench\r\n";
    for (int u = 0; u < c.units; ++u)
        list += std::to_string(u + 1) + "\r\n" + Address(u) + ":" + std::to_string(sim.port()) + "\r\nunit " +
                std::to_string(u + 1) + "\r\n";
    WriteFile(station / "data/data.ini", list);
    WriteFile(station / "data/snmp.ini", std::string("community=") + bench::kCommunity +
                                             "\r\nconcurrent_units=" + std::to_string(c.concurrent) + "\r\n");
    std::optional<testing::RrdCachedProcess> daemon;
    if (c.rrdcached) {
        if (c.rrdcached == 2)
            daemon.emplace(std::chrono::hours(2), std::chrono::seconds(10), testing::RrdCachedProcess::Listen::Loopback);
        else
            daemon.emplace();
        if (!daemon->ready()) {
            std::printf("rrdcached did not start\n");
            std::exit(1);
        }
        WriteFile(station / "data/store.ini", "rrdcached=" + daemon->address() + "\r\n" +
                                                   (c.rrdcached == 2 ? "remote=yes\r\n" : ""));
    }

    std::optional<HangingDestination> destination;
    if (c.hook) {
        destination.emplace();
        WriteFile(station / "data/notify.ini", "[hook]\nkind=webhook\nurl=http://127.0.0.1:" +
                                                   std::to_string(destination->port()) + "/hook\ntimeout_s=15\n");
    }

    testing::RecordingPrompter prompter;
    Clock::time_point start = Clock::now();
    auto nodes = std::make_unique<NodeList>(station.path(), prompter);
    const double startUp = Seconds(start);
    start = Clock::now();
    nodes->Poll();
    const double first = Seconds(start);
    if (c.longSilent) {
        // The silent share falls silent now and stays so for three polls: then it is only probed.
        if (!sim.Signal()) {
            std::printf("unitsim took no signal\n");
            std::exit(1);
        }
        for (int poll = 0; poll < 3; ++poll) nodes->Poll();
    }
    // The poll stamps its readings just before it stores them: that splits asking from storing.
    Clock::time_point stamped;
    nodes->SetClock([&stamped] {
        stamped = Clock::now();
        return std::time(nullptr);
    });
    // A database takes one update a second: the poll measured comes after the second of the one before,
    // as a timer's poll does, rather than waiting for it.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const uint64_t before = Requests(sim);
    start = Clock::now();
    const PollReport report = nodes->Poll();
    const double second = Seconds(start);
    const double asking = std::chrono::duration<double>(stamped - start).count();
    const uint64_t asked = Requests(sim) - before;
    // More polls like poll 2, for the spread of its time on a busy machine.
    std::vector<double> polls{second};
    for (int r = 1; r < repeats; ++r) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        start = Clock::now();
        nodes->Poll();
        polls.push_back(Seconds(start));
    }
    std::sort(polls.begin(), polls.end());
    nodes.reset();  // writes what it keeps, as the program does at its end
    double limitsCommand = 0;
    double pollCommand = 0;
    if (runCommands) {
        // A command that only reads what the station keeps: the limits of the first unit's first board.
        start = Clock::now();
        const testing::ProcessResult limits = testing::RunProcess(
            {std::string(KESTAL_BIN_DIR) + "/kestal-cli", "--station", station.path().string(), "limits",
             "unit 1", std::to_string(bench::kSlots[0])});
        limitsCommand = Seconds(start);
        if (limits.status != 0) std::printf("kestal-cli limits failed: %s\n", limits.err.c_str());
        // The whole command that polls: it opens the station, discovers every unit in its poll and stores.
        start = Clock::now();
        const testing::ProcessResult poll = testing::RunProcess(
            {std::string(KESTAL_BIN_DIR) + "/kestal-cli", "--station", station.path().string(), "poll"},
            std::chrono::seconds(600));
        pollCommand = Seconds(start);
        if (poll.status != 0 && poll.status != 3) std::printf("kestal-cli poll failed: %s\n", poll.err.c_str());
    }
    std::printf("%6d units %3d%% %-11s  %-11s  %-9s%s  start-up %7.2f s  poll 1 %7.2f s  poll 2 %7.2f s (ask %6.2f, store %6.2f, stats %6.2f)  %7.0f GET/s  "
                "RSS %6.1f MiB  peak %6.1f MiB  %zu silent reported (%zu probed)  kestal-cli limits %5.2f s  kestal-cli poll %6.2f s\n",
                c.units, c.silent, c.longSilent ? "long-silent" : "silent",
                c.concurrent == 1 ? "sequential" : ("engine " + std::to_string(c.concurrent)).c_str(),
                c.rrdcached == 2 ? "remote" : c.rrdcached ? "rrdcached" : "direct", c.hook ? "  hanging hook" : "",
                startUp, first, second, asking, second - asking, report.statistics.duration, asked / asking, ResidentMiB(),
                PeakMiB(), report.silentUnits.size(), report.probedUnits.size(), limitsCommand, pollCommand);
    if (repeats > 1)
        std::printf("%6d units %3d%% %-11s  poll 2 x%d: median %.2f s, %.2f to %.2f s\n", c.units, c.silent,
                    c.longSilent ? "long-silent" : "silent", repeats, polls[polls.size() / 2], polls.front(),
                    polls.back());
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    kestal::KeepFreedMemory();  // as the station and kestal-cli do
    std::vector<int> units, silent, concurrent, cached, longSilent, hooks;
    int sequentialMax = 1000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (arg == "--units" && value >= 1 && value <= 64000) units.push_back(value);
        else if (arg == "--silent" && value >= 0 && value <= 99) silent.push_back(value);
        else if (arg == "--concurrent" && value >= 1 && value <= kMaxConcurrentUnits) concurrent.push_back(value);
        else if (arg == "--rrdcached" && value >= 0 && value <= 2) cached.push_back(value);
        else if (arg == "--long-silent" && (value == 0 || value == 1)) longSilent.push_back(value);
        else if (arg == "--hook" && (value == 0 || value == 1)) hooks.push_back(value);
        else if (arg == "--commands" && (value == 0 || value == 1)) runCommands = value == 1;
        else if (arg == "--repeat" && value >= 1 && value <= 100) repeats = value;
        else if (arg == "--sequential-max") sequentialMax = value;
        else {
            std::fprintf(stderr, "usage: bench_station_poll [--units N]... [--silent P]... [--concurrent N]... "
                                 "[--rrdcached 0|1|2]... [--long-silent 0|1]... [--hook 0|1]... [--sequential-max N] [--commands 0|1] "
                                 "[--repeat N]\n");
            return 2;
        }
    }
    if (argc % 2 == 0) return 2;
    if (units.empty()) units = {1000, 10000};
    if (silent.empty()) silent = {0, 10};
    if (concurrent.empty()) concurrent = {kDefaultConcurrentUnits, 1};
    if (cached.empty()) cached = {0, 1};
    if (longSilent.empty()) longSilent = {0};
    if (hooks.empty()) hooks = {0};
    board_type::CatalogueFile catalogue =
        board_type::ReadBoardsFile(std::string(KESTAL_SOURCE_DIR) + "/data/boards.json");
    if (!catalogue.error.empty() || bench::BenchTypes(catalogue.types).empty()) {
        std::fprintf(stderr, "bench_station_poll: no usable data/boards.json: %s\n", catalogue.error.c_str());
        return 1;
    }
    boost::log::core::get()->set_logging_enabled(false);  // the station logs to a file; measure the poll
    kestal::StartCoreLibraries();
    for (int u : units)
        for (int s : silent)
            for (int n : concurrent)
                for (int r : cached)
                    for (size_t k = 0; k < longSilent.size(); ++k)
                        for (int h : hooks) {
                            if (n == 1 && (s > 0 || u > sequentialMax)) continue;
                            if (s == 0 && k > 0) continue;  // no silent unit to stay silent: one case
                            Run(Case{u, s, n, r, s > 0 && longSilent[k] == 1, h == 1}, catalogue.types);
                        }
    kestal::StopCoreLibraries();
    return 0;
}
