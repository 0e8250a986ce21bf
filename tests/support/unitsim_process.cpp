/*
 * Forks and executes unitsim with its stdout on a pipe and its stderr in a file, and steers it
 * with signals. Its answers come back as stdout lines, which WaitForLine recognises by their
 * prefix. Text not yet used stays in pending_ for the next wait, but lines passed over are
 * dropped, so waits must follow the order in which unitsim prints. Stop reaps the child and closes
 * the pipe, while the temporary files stay until the destructor.
 */
#include "support/unitsim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kestal::testing {
namespace {

// 224 second octets (16 to 239) with 64 blocks in each.
constexpr int kBlockCount = 224 * 64;

// mkstemp creates the file as well, which reserves the name; an empty string means failure.
std::string TempPath(const char* stem) {
    std::string path = (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    int fd = ::mkstemp(path.data());
    if (fd < 0) return {};
    ::close(fd);
    return path;
}

}  // namespace

std::string LoopbackAddress(int index) {
    // Concurrent tests have nearby process ids, so taking the id modulo the block count (rather than a
    // hash) keeps their blocks apart.
    int block = static_cast<int>(::getpid()) % kBlockCount;
    int a = 16 + block / 64;
    int b = (block % 64) * 4 + index / 250;
    int c = 1 + index % 250;
    return "127." + std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c);
}

UnitSimProcess::UnitSimProcess(const std::string& config, int port, std::chrono::milliseconds startTimeout) {
    configPath_ = TempPath("unitsim-config");
    stderrPath_ = TempPath("unitsim-stderr");
    if (configPath_.empty() || stderrPath_.empty()) {
        error_ = "cannot create temporary files";
        return;
    }
    // The unnamed stream closes at the end of this statement, so the configuration is on disk
    // before unitsim starts.
    std::ofstream(configPath_, std::ios::binary) << config;

    int pipeFds[2];
    // Close-on-exec keeps the pipe's own descriptors out of unitsim; the copy that dup2 makes as
    // stdout does not inherit the flag and stays open.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    std::string program = std::string(KESTAL_BIN_DIR) + "/unitsim";
    std::string portText = std::to_string(port);
    pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        // Child: stdout to the pipe, stderr to the file; die with the test process.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(127);
        ::dup2(pipeFds[1], STDOUT_FILENO);
        int err = ::open(stderrPath_.c_str(), O_WRONLY | O_TRUNC);
        if (err >= 0) ::dup2(err, STDERR_FILENO);
        ::execl(program.c_str(), program.c_str(), "--port", portText.c_str(), configPath_.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    if (pid_ < 0) {
        ::close(pipeFds[0]);
        error_ = std::string("fork: ") + std::strerror(errno);
        return;
    }
    // The parent has closed its write end, so a read reports end of file once unitsim is gone.
    stdoutFd_ = pipeFds[0];
    // The port line comes first, right before the ready line; both within `startTimeout`.
    const auto deadline = std::chrono::steady_clock::now() + startTimeout;
    std::string reported;
    if (WaitForLine("unitsim port ", startTimeout, &reported)) {
        char* end = nullptr;
        const long bound = std::strtol(reported.c_str(), &end, 10);
        // The whole rest of the line must be a valid port number, and a port asked for must be the
        // one reported: "40123" passes for port 0 but not for port 5000.
        if (*end == '\0' && bound > 0 && bound <= 65535 && (port == 0 || bound == port)) {
            port_ = static_cast<int>(bound);
            ready_ = WaitForLine("unitsim ready ", std::chrono::duration_cast<std::chrono::milliseconds>(
                                                       deadline - std::chrono::steady_clock::now()));
        } else {
            error_ = "unitsim reported port '" + reported + "' when started on " + portText;
        }
    }
    if (!ready_) {
        // Stopping first means unitsim has ended, so its error text is complete when read.
        Stop();
        std::string output = ErrorOutput();
        if (error_.empty())
            error_ = output.empty() ? "unitsim did not report ready in time (" + program + ")" : output;
    }
}

UnitSimProcess::~UnitSimProcess() {
    Stop();
    if (!configPath_.empty()) ::unlink(configPath_.c_str());
    if (!stderrPath_.empty()) ::unlink(stderrPath_.c_str());
}

bool UnitSimProcess::WaitForLine(const std::string& prefix, std::chrono::milliseconds timeout, std::string* rest) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        size_t end;
        // Buffered lines are searched before the clock is checked, because one read may have
        // brought several lines, such as port and ready together.
        while ((end = pending_.find('\n')) != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            if (line.starts_with(prefix)) {
                if (rest) *rest = line.substr(prefix.size());
                return true;
            }
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || stdoutFd_ < 0) return false;
        pollfd p{stdoutFd_, POLLIN, 0};
        int n = ::poll(&p, 1, static_cast<int>(left.count()));
        // A signal to the test only interrupted the poll; the loop goes on with the time that is
        // left.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        char buffer[512];
        ssize_t got = ::read(stdoutFd_, buffer, sizeof buffer);
        if (got <= 0) return false;  // unitsim ended
        // This may end in the middle of a line; the rest is joined to it by a later read.
        pending_.append(buffer, static_cast<size_t>(got));
    }
}

bool UnitSimProcess::Signal(std::chrono::milliseconds timeout) {
    if (!ready_ || pid_ <= 0) return false;
    // The running number is part of the awaited line: the third call waits for "unitsim signal 3"
    // and passes over a late confirmation of the second.
    ++signals_;
    if (::kill(pid_, SIGUSR1) != 0) return false;
    return WaitForLine("unitsim signal " + std::to_string(signals_), timeout);
}

std::string UnitSimProcess::Counters(std::chrono::milliseconds timeout) {
    std::string counters;
    if (!ready_ || pid_ <= 0 || ::kill(pid_, SIGUSR2) != 0) return counters;
    WaitForLine("unitsim counters ", timeout, &counters);
    return counters;
}

std::string UnitSimProcess::Stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        bool reaped = false;
        for (int i = 0; i < 200 && !reaped; ++i) {  // up to 2 s for a clean end
            pid_t r = ::waitpid(pid_, &status, WNOHANG);
            // ECHILD means there is no such child left to wait for, so it counts as ended.
            if (r == pid_ || (r < 0 && errno == ECHILD)) reaped = true;
            else ::usleep(10000);
        }
        if (!reaped) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        pid_ = -1;
        // Kept so that later calls, which find no child, return the same text.
        stopOutput_ = ErrorOutput();
    }
    if (stdoutFd_ >= 0) {
        ::close(stdoutFd_);
        stdoutFd_ = -1;
    }
    return stopOutput_;
}

std::string UnitSimProcess::ErrorOutput() const {
    std::ifstream in(stderrPath_, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace kestal::testing
