#pragma once
// snmpsimd, an SNMP agent simulator we did not write, serving recorded units for a test. The data
// folder holds one "<community>.snmprec" file per community (lines "OID|TAG|VALUE"). The agent runs
// as an unprivileged user (it refuses to run as root), under `timeout`, which forwards a stop to it
// and also ends it if this test process dies; the destructor stops it and reaps it.
//
// The agent can neither take a bound socket nor report the port it bound, so the port comes from the
// system this way: a UDP socket is bound to port 0 on the agent's address, the port read and the
// socket closed, and the agent started on that port. Should something take the port in between, the
// agent fails to bind and is started again on another one, a bounded number of times.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace kestal::testing {

class SnmpSimProcess {
public:
    // Serves `dataFolder` on a loopback address of this test process (A, B of "127.A.B.1" from the
    // process id) and a port from the system; waits at most `startTimeout` in all for it to listen.
    // `workFolder` receives its log and index cache.
    SnmpSimProcess(const std::filesystem::path& dataFolder, const std::filesystem::path& workFolder,
                   std::chrono::milliseconds startTimeout = std::chrono::seconds(30));
    ~SnmpSimProcess();
    SnmpSimProcess(const SnmpSimProcess&) = delete;
    SnmpSimProcess& operator=(const SnmpSimProcess&) = delete;

    bool ready() const { return ready_; }
    // "127.A.B.1:port", where it listens once ready.
    const std::string& endpoint() const { return endpoint_; }
    // The agent's own output so far (its log), for a failure message.
    std::string Output() const;
    // The variable bindings of every request it logged, in order: the number of OIDs and the
    // request kind ("GET" or "NEXT").
    struct LoggedRequest {
        std::string kind;
        int oids = 0;
    };
    std::vector<LoggedRequest> Requests() const;

private:
    enum class StartResult { Listening, PortTaken, Failed };
    // Starts the agent on `endpoint_` and waits until `deadline` for it to listen.
    StartResult StartAgent(const std::vector<std::string>& options, std::chrono::steady_clock::time_point deadline);

    pid_t pid_ = -1;
    bool ready_ = false;
    std::string endpoint_;
    std::filesystem::path logPath_;
};

// Lets the unprivileged agent user read a folder tree made by a test running as root.
void OpenToAgent(const std::filesystem::path& folder);

}  // namespace kestal::testing
