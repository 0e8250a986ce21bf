// Poll benchmark: starts unitsim with N simulated units of four boards each (a share of them silent)
// and measures
//   1. unitsim alone: GET requests answered per second, many requests in flight;
// printing wall time, requests per second and peak memory (ru_maxrss) of each step.
//
//   bench_poll [--units N]... [--silent PERCENT] [--seconds S]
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
#include <string>
#include <vector>

#include "snmp_codec.h"
#include "support/unitsim_process.h"

namespace {

using namespace kestal;
using Clock = std::chrono::steady_clock;

constexpr const char* kCommunity = "tovask";
constexpr int kModel = 7;
const int kSlots[4] = {2, 5, 9, 14};

struct Options {
    std::vector<int> unitCounts;
    int silentPercent = 10;
    double loadSeconds = 3.0;
};

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

long PeakKiB(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    return usage.ru_maxrss;
}

bool IsSilent(int unit, int silentPercent) { return (unit * silentPercent) / 100 != ((unit + 1) * silentPercent) / 100; }

std::string Config(int units, int silentPercent) {
    std::string text;
    for (int u = 0; u < units; ++u) {
        text += "[unit " + testing::LoopbackAddress(u) + "]\nmodel = " + std::to_string(kModel) +
                "\ncommunity = " + kCommunity + "\nuptime = " + std::to_string(100000 + u) + "\n";
        if (IsSilent(u, silentPercent)) text += "silent = yes\n";
        for (int b = 0; b < 4; ++b) {
            std::string slot = std::to_string(kSlots[b]);
            text += "board " + slot + " = BENCH-" + std::to_string(b) + "\n";
            for (int p = 3; p <= 7; ++p)
                text += "param " + slot + " ." + std::to_string(p) + ".0 = " + std::to_string(100 * b + p) + "\n";
        }
    }
    return text;
}

// One encoded GET of the five parameters of the board in the first slot.
std::string GetRequest() {
    unitsim::PduPtr pdu(snmp_pdu_create(SNMP_MSG_GET));
    pdu->version = SNMP_VERSION_2c;
    pdu->reqid = 1;
    for (int p = 3; p <= 7; ++p) {
        oid name[] = {1, 3, 6, 1, 4, 1, 32109, kModel, 4, static_cast<oid>(kSlots[0]), static_cast<oid>(p), 0};
        snmp_add_null_var(pdu.get(), name, std::size(name));
    }
    return unitsim::EncodeMessage(*pdu, kCommunity);
}

// Keeps `window` GETs in flight towards the answering units, round robin, for `seconds`.
void MeasureUnitsimAlone(int units, int silentPercent, int port, double seconds) {
    std::vector<sockaddr_in> targets;
    for (int u = 0; u < units; ++u) {
        if (IsSilent(u, silentPercent)) continue;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, testing::LoopbackAddress(u).c_str(), &to.sin_addr);
        targets.push_back(to);
    }
    std::string request = GetRequest();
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
    ::close(fd);
    std::printf("  unitsim alone: %llu GETs of 5 OIDs answered in %.2f s: %.0f requests/s (%d in flight)\n",
                static_cast<unsigned long long>(answers), elapsed, answers / elapsed, window);
}

void Run(int units, const Options& options) {
    int silent = 0;
    for (int u = 0; u < units; ++u) silent += IsSilent(u, options.silentPercent);
    std::printf("%d units, 4 boards each, %d silent\n", units, silent);

    Clock::time_point start = Clock::now();
    testing::UnitSimProcess sim(Config(units, options.silentPercent), testing::TestPort(), std::chrono::seconds(60));
    if (!sim.ready()) {
        std::printf("  unitsim did not start: %s\n", sim.error().c_str());
        std::exit(1);
    }
    std::printf("  unitsim start: %.2f s\n", Seconds(start));

    MeasureUnitsimAlone(units, options.silentPercent, sim.port(), options.loadSeconds);

    std::string stopped = sim.Stop();
    while (!stopped.empty() && stopped.back() == '\n') stopped.pop_back();
    std::printf("  %s\n", stopped.c_str());
    std::printf("  unitsim peak memory: %ld KiB\n", PeakKiB(RUSAGE_CHILDREN));
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--units" && i + 1 < argc) {
            options.unitCounts.push_back(std::atoi(argv[++i]));
        } else if (arg == "--silent" && i + 1 < argc) {
            options.silentPercent = std::atoi(argv[++i]);
        } else if (arg == "--seconds" && i + 1 < argc) {
            options.loadSeconds = std::atof(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: bench_poll [--units N]... [--silent PERCENT] [--seconds S]\n");
            return 2;
        }
    }
    if (options.unitCounts.empty()) options.unitCounts = {100, 1000};
    for (int units : options.unitCounts) {
        if (units < 1 || units > 1000 || options.silentPercent < 0 || options.silentPercent > 99) {
            std::fprintf(stderr, "bench_poll: 1 to 1000 units, 0 to 99 %% silent\n");
            return 2;
        }
        Run(units, options);
    }
    return 0;
}
