// Poll benchmark: starts unitsim with N simulated units of four boards each (three parameter boards and
// one optical-module board of the shipped catalogue; a share of the units silent) and measures
//   1. unitsim alone: GET requests answered per second, many requests in flight;
//   2. discovering every unit: its model, its boards and their names;
//   3. one Poll of every board of every unit;
// printing wall time, requests per second and peak memory (ru_maxrss) of each step. By default the
// station's queries are sequential, so every silent unit costs its full timeout (four tries of 0.5 s)
// per query; --concurrent N asks up to N units at once (the setting concurrent_units).
//
//   bench_poll [--units N]... [--silent PERCENT] [--seconds S] [--concurrent N]
// Without --units it runs 100 and then 1000 units; 10 % silent; 3 seconds of load.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <boost/log/core.hpp>

#include "catalogue/board_type.h"
#include "sim_network.h"
#include "snmp/snmp_library.h"
#include "snmp/unit_table.h"
#include "snmp_codec.h"
#include "support/unitsim_process.h"

namespace {

using namespace kestal;
using Clock = std::chrono::steady_clock;

using bench::BenchTypes;
using bench::IsSilent;
using bench::kCommunity;
using bench::kModel;
using bench::kSlots;

struct Options {
    std::vector<int> unitCounts;
    int silentPercent = 10;
    double loadSeconds = 3.0;
    int concurrentUnits = 1;
};

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

long PeakKiB(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    return usage.ru_maxrss;
}

std::string Config(int units, int silentPercent, const std::vector<const board_type::BoardType*>& types) {
    return bench::SimConfig(units, silentPercent, types, [](int u) { return testing::LoopbackAddress(u); });
}

// One encoded GET of every parameter of a parameter-wise board in the first slot, as a poll sends it.
std::string GetRequest(const board_type::BoardType& type) {
    unitsim::PduPtr pdu(snmp_pdu_create(SNMP_MSG_GET));
    pdu->version = SNMP_VERSION_2c;
    pdu->reqid = 1;
    for (const board_type::BoardParam& param : type.params) {
        std::vector<oid> name = {1, 3, 6, 1, 4, 1, 32109, kModel, 4, static_cast<oid>(kSlots[0])};
        std::istringstream tail(param.oid);
        for (std::string part; std::getline(tail, part, '.');)
            if (!part.empty()) name.push_back(std::stoul(part));
        snmp_add_null_var(pdu.get(), name.data(), name.size());
    }
    return unitsim::EncodeMessage(*pdu, kCommunity);
}

// Keeps `window` GETs in flight towards the answering units, round robin, for `seconds`.
void MeasureUnitsimAlone(int units, int silentPercent, int port, double seconds, const board_type::BoardType& type) {
    std::vector<sockaddr_in> targets;
    for (int u = 0; u < units; ++u) {
        if (IsSilent(u, silentPercent)) continue;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, testing::LoopbackAddress(u).c_str(), &to.sin_addr);
        targets.push_back(to);
    }
    std::string request = GetRequest(type);
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    const int window = 64;
    int inFlight = 0;
    size_t next = 0;
    uint64_t answers = 0;
    char buffer[65536];
    Clock::time_point start = Clock::now();
    while (Seconds(start) < seconds) {
        while (inFlight < window) {
            const sockaddr_in& to = targets[next++ % targets.size()];
            if (::sendto(fd, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0) break;
            ++inFlight;
        }
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) {
            inFlight = 0;  // answers lost: refill the window
            continue;
        }
        while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
            ++answers;
            if (inFlight > 0) --inFlight;
        }
    }
    double elapsed = Seconds(start);
    // Let the last answers in flight arrive, so that the next step counts only its own requests.
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, 200) > 0)
        while (::recv(fd, buffer, sizeof buffer, 0) > 0) {}
    ::close(fd);
    std::printf("  unitsim alone: %llu GETs of %zu OIDs answered in %.2f s: %.0f requests/s (%d in flight)\n",
                static_cast<unsigned long long>(answers), type.params.size(), elapsed, answers / elapsed, window);
}

// Requests unitsim has received so far (its counters line begins with the count).
uint64_t Requests(testing::UnitSimProcess& sim) { return std::strtoull(sim.Counters().c_str(), nullptr, 10); }

struct Step {
    const char* name;
    Clock::time_point start;
    uint64_t requestsBefore;
};

Step Begin(const char* name, testing::UnitSimProcess& sim) {
    uint64_t before = Requests(sim);
    return Step{name, Clock::now(), before};
}

void End(const Step& step, testing::UnitSimProcess& sim, const std::string& detail) {
    double elapsed = Seconds(step.start);
    uint64_t requests = Requests(sim) - step.requestsBefore;
    std::printf("  %-16s %9.3f s  %7llu requests  %8.0f requests/s  peak %ld KiB  %s\n", step.name, elapsed,
                static_cast<unsigned long long>(requests), requests / elapsed, PeakKiB(RUSAGE_SELF), detail.c_str());
}

void Run(int units, const Options& options, const board_type::Catalogue& catalogue) {
    int silent = 0;
    for (int u = 0; u < units; ++u) silent += IsSilent(u, options.silentPercent);
    std::vector<const board_type::BoardType*> types = BenchTypes(catalogue);
    std::printf("%d units, %zu boards each, %d silent, %d asked at once\n", units, types.size(), silent,
                options.concurrentUnits);

    Clock::time_point start = Clock::now();
    testing::UnitSimProcess sim(Config(units, options.silentPercent, types), 0 /* the system's choice */,
                                std::chrono::seconds(60));
    if (!sim.ready()) {
        std::printf("  unitsim did not start: %s\n", sim.error().c_str());
        std::exit(1);
    }
    std::printf("  unitsim start: %.2f s\n", Seconds(start));

    MeasureUnitsimAlone(units, options.silentPercent, sim.port(), options.loadSeconds, *types.front());

    std::vector<UnitAddress> addresses;
    for (int u = 0; u < units; ++u)
        addresses.push_back(UnitAddress{u + 1, testing::LoopbackAddress(u) + ":" + std::to_string(sim.port())});
    SnmpSettings settings;
    settings.community = kCommunity;
    settings.concurrentUnits = options.concurrentUnits;

    Step discover = Begin("Discover", sim);
    UnitTable table(addresses, catalogue, settings);
    table.Discover();
    int known = 0;
    size_t boards = 0;
    for (const auto& [id, poller] : table.Pollers()) {
        known += !poller.ModelUnknown();
        boards += poller.Boards().size();
    }
    End(discover, sim, std::to_string(known) + " models known, " + std::to_string(boards) + " boards");

    Step poll = Begin("Poll", sim);
    PollResult result = table.Poll({});  // no board skipped
    size_t readings = 0;
    for (const auto& [id, unit] : result)
        for (const auto& [slot, board] : unit) readings += board.size();
    End(poll, sim, std::to_string(readings) + " readings");

    std::string stopped = sim.Stop();
    while (!stopped.empty() && stopped.back() == '\n') stopped.pop_back();
    std::printf("  %s\n", stopped.c_str());
    std::printf("  unitsim peak memory: %ld KiB\n", PeakKiB(RUSAGE_CHILDREN));
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each step's line as soon as it is measured
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--units" && i + 1 < argc) {
            options.unitCounts.push_back(std::atoi(argv[++i]));
        } else if (arg == "--silent" && i + 1 < argc) {
            options.silentPercent = std::atoi(argv[++i]);
        } else if (arg == "--seconds" && i + 1 < argc) {
            options.loadSeconds = std::atof(argv[++i]);
        } else if (arg == "--concurrent" && i + 1 < argc) {
            options.concurrentUnits = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: bench_poll [--units N]... [--silent PERCENT] [--seconds S] [--concurrent N]\n");
            return 2;
        }
    }
    if (options.unitCounts.empty()) options.unitCounts = {100, 1000};
    board_type::CatalogueFile catalogue = board_type::ReadBoardsFile(std::string(KESTAL_SOURCE_DIR) + "/data/boards.json");
    if (!catalogue.error.empty() || BenchTypes(catalogue.types).empty()) {
        std::fprintf(stderr, "bench_poll: no usable data/boards.json: %s\n", catalogue.error.c_str());
        return 1;
    }
    // The station writes only warnings, to a file; the benchmark measures the queries, not the log.
    boost::log::core::get()->set_logging_enabled(false);
    StartSnmpLibrary();
    for (int units : options.unitCounts) {
        if (units < 1 || units > 1000 || options.silentPercent < 0 || options.silentPercent > 99 ||
            options.concurrentUnits < 1 || options.concurrentUnits > kMaxConcurrentUnits) {
            std::fprintf(stderr, "bench_poll: 1 to 1000 units, 0 to 99 %% silent, 1 to %d concurrent\n",
                         kMaxConcurrentUnits);
            return 2;
        }
        Run(units, options, catalogue.types);
    }
    StopSnmpLibrary();
    return 0;
}
