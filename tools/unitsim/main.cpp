// unitsim: simulated units for tests, benchmarks and demonstrations. Serves every unit described in a
// configuration file (see README.md) on its own loopback address, answering SNMP v2c GET, GETNEXT and
// GETBULK. Prints "unitsim port P" (the port every unit listens on; with port 0 the one the system
// chose) and "unitsim ready N units" once every socket is bound, "unitsim signal K" after the K-th
// SIGUSR1 has taken effect, "unitsim counters ..." on every SIGUSR2, and ends cleanly on SIGTERM or SIGINT.
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <syslog.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "responder.h"
#include "sim_config.h"

namespace {

void Say(const std::string& line) {
    std::string text = line + "\n";
    // stdout may be a pipe whose reader is gone; the line is then simply lost.
    [[maybe_unused]] ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
}

void AnnounceSignal(uint64_t count) { Say("unitsim signal " + std::to_string(count)); }

std::string CountersText(const kestal::unitsim::UnitCounters& c) {
    return std::to_string(c.requests) + " requests, " + std::to_string(c.answers) + " answers, " +
           std::to_string(c.ignored) + " ignored";
}

void AnnounceCounters(const kestal::unitsim::UnitCounters& c) { Say("unitsim counters " + CountersText(c)); }

int Usage() {
    std::cerr << "usage: unitsim [--port N] CONFIG_FILE\n";
    return 2;
}

// A thousand units need a thousand sockets: lift the soft limit on open files to the hard one.
void RaiseFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kestal::unitsim;
    std::optional<int> port;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            char* end = nullptr;
            long p = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || p < 0 || p > 65535) return Usage();
            port = static_cast<int>(p);
        } else if (path.empty() && !arg.starts_with("-")) {
            path = arg;
        } else {
            return Usage();
        }
    }
    if (path.empty()) return Usage();

    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "unitsim: cannot read " << path << "\n";
        return 2;
    }
    std::ostringstream text;
    text << in.rdbuf();
    ParseResult parsed = ParseSimConfig(text.str());
    if (!parsed.error.empty()) {
        std::cerr << "unitsim: " << path << ": " << parsed.error << "\n";
        return 2;
    }
    if (!port) port = parsed.config.port.value_or(161);

    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGTERM);
    sigaddset(&mask, SIGINT);
    sigaddset(&mask, SIGUSR1);
    sigaddset(&mask, SIGUSR2);
    sigprocmask(SIG_BLOCK, &mask, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    int signalFd = ::signalfd(-1, &mask, SFD_NONBLOCK | SFD_CLOEXEC);
    if (signalFd < 0) {
        std::cerr << "unitsim: signalfd: " << std::strerror(errno) << "\n";
        return 1;
    }
    RaiseFileLimit();
    // Malformed datagrams are counted and dropped; the library's complaints about them would only
    // flood the error output.
    netsnmp_register_loghandler(NETSNMP_LOGHANDLER_NONE, LOG_DEBUG);

    Responder responder(std::move(parsed.config.units), *port);
    if (std::string error = responder.Bind(); !error.empty()) {
        std::cerr << "unitsim: " << error << "\n";
        return 1;
    }
    Say("unitsim port " + std::to_string(responder.port()));
    Say("unitsim ready " + std::to_string(responder.UnitCount()) + " units");
    responder.Run(signalFd, AnnounceSignal, AnnounceCounters);

    std::cerr << "unitsim stopped: " << CountersText(responder.Totals()) << "\n";
    ::close(signalFd);
    return 0;
}
