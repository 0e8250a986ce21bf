#pragma once
// The station program (build/bin/kestal) started by a test as a process of its own, with the test's
// environment. The process is killed and reaped when the object goes, also when the test fails, and
// the kernel ends it if the test process dies.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestal::testing {

class KestalProcess {
public:
    // Starts kestal with `args`; its standard error goes to `errorFile`.
    KestalProcess(const std::vector<std::string>& args, const std::filesystem::path& errorFile);
    ~KestalProcess();
    KestalProcess(const KestalProcess&) = delete;
    KestalProcess& operator=(const KestalProcess&) = delete;

    pid_t pid() const { return pid_; }

    // Waits at most `limit` for the process to end; its wait status, or nothing while it still runs.
    std::optional<int> WaitForExit(std::chrono::milliseconds limit);

    void Signal(int signal);

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Checks `condition` every 50 ms for at most `limit`; true as soon as it holds.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit);

// True when a program listens on the local socket at `path`.
bool SomeoneListens(const std::filesystem::path& path);

}  // namespace kestal::testing
