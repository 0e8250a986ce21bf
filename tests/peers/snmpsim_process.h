#pragma once
// snmpsimd, an SNMP agent simulator we did not write, serving recorded units for a test. The data
// folder holds one "<community>.snmprec" file per community (lines "OID|TAG|VALUE"). The agent runs
// as an unprivileged user (it refuses to run as root), under `timeout`, which forwards a stop to it
// and also ends it if this test process dies; the destructor stops it and reaps it.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace kestal::testing {

class SnmpSimProcess {
public:
    // Serves `dataFolder` on `endpoint` ("127.x.y.z:port"); waits at most `startTimeout` for it to
    // listen. `workFolder` receives its log and index cache.
    SnmpSimProcess(const std::filesystem::path& dataFolder, const std::filesystem::path& workFolder,
                   const std::string& endpoint,
                   std::chrono::milliseconds startTimeout = std::chrono::seconds(30));
    ~SnmpSimProcess();
    SnmpSimProcess(const SnmpSimProcess&) = delete;
    SnmpSimProcess& operator=(const SnmpSimProcess&) = delete;

    bool ready() const { return ready_; }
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
    pid_t pid_ = -1;
    bool ready_ = false;
    std::filesystem::path logPath_;
};

// A free UDP endpoint "127.A.B.1:port" for this test process (A, B from the process id; the port
// picked by the kernel), so parallel tests never meet.
std::string FreeLoopbackEndpoint();

// Lets the unprivileged agent user read a folder tree made by a test running as root.
void OpenToAgent(const std::filesystem::path& folder);

}  // namespace kestal::testing
