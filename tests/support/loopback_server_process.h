#pragma once
// A server for a test, run as a program of its own on 127.0.0.1: started without a shell, it prints
// "port N" once it listens on the port the system gave it. Stopped and reaped when the object goes
// (SIGTERM, then SIGKILL after a bounded wait), also when the test fails; it gets SIGTERM if the test
// process dies. The mail and HTTP servers of tests/support (smtp_sink.py, http_sink.py) run this way
// under Debian's own python3.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace kestal::testing {

class LoopbackServerProcess {
public:
    explicit LoopbackServerProcess(const std::vector<std::string>& argv,
                                   std::chrono::milliseconds startTimeout = std::chrono::seconds(10));
    ~LoopbackServerProcess();
    LoopbackServerProcess(const LoopbackServerProcess&) = delete;
    LoopbackServerProcess& operator=(const LoopbackServerProcess&) = delete;

    bool ready() const { return port_ > 0; }
    // Why it is not ready: what it wrote to its error output, or a timeout.
    const std::string& error() const { return error_; }
    int port() const { return port_; }
    void Stop();

private:
    TempFolder folder_;  // its error output
    pid_t pid_ = -1;
    int port_ = 0;
    std::string error_;
};

// One of the python3 servers of tests/support (`script` its file name), writing what it receives to
// `folder`, with the script's further arguments.
std::vector<std::string> SinkCommand(const std::string& script, const std::filesystem::path& folder,
                                     const std::vector<std::string>& arguments = {});

}  // namespace kestal::testing
