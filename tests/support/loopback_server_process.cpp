/*
 * Starts a server as a child process and learns its port from the first line it prints. The
 * constructor forks, points the child's output at a pipe and its errors at a file, then reads the
 * pipe until a line is complete or the time is up. Without a usable port it stops the child and
 * keeps its error text; otherwise the child runs until Stop, which the destructor also calls.
 */
#include "support/loopback_server_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kestal::testing {

LoopbackServerProcess::LoopbackServerProcess(const std::vector<std::string>& argv, std::chrono::milliseconds startTimeout) {
    int pipeFds[2];
    // Close-on-exec applies to both pipe ends, so the server keeps only the copy that dup2 makes
    // as its standard output.
    if (argv.empty() || ::pipe2(pipeFds, O_CLOEXEC) != 0) {
        error_ = "cannot start the server";
        return;
    }
    const std::string errors = (folder_ / "stderr").string();
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no death signal would come; a changed
        // parent pid shows this.
        if (::getppid() != parent) ::_exit(127);
        ::dup2(pipeFds[1], STDOUT_FILENO);
        const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err >= 0) ::dup2(err, STDERR_FILENO);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    if (pid_ < 0) {
        ::close(pipeFds[0]);
        error_ = std::string("fork: ") + std::strerror(errno);
        return;
    }
    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + startTimeout;
    // The line may arrive in pieces. A server that exits early ends the loop at once, since the
    // parent has closed its own write end and read returns 0.
    while (output.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd p{pipeFds[0], POLLIN, 0};
        // The time left is worked out anew for each wait, so slow pieces cannot stretch the total.
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) break;
        char buffer[256];
        const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got <= 0) break;
        output.append(buffer, static_cast<size_t>(got));
    }
    ::close(pipeFds[0]);
    // For "port 40123\n", atoi starts after the five characters of the prefix and stops at the
    // newline, giving 40123.
    if (output.starts_with("port ")) port_ = std::atoi(output.c_str() + 5);
    if (port_ <= 0) {
        // Stopped first, so that the error file is read after the server has ended.
        Stop();
        error_ = "no port reported by " + argv[0] + ": " + ReadFileBytes(errors);
    }
}

LoopbackServerProcess::~LoopbackServerProcess() { Stop(); }

void LoopbackServerProcess::Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    bool reaped = false;
    for (int i = 0; i < 200 && !reaped; ++i) {  // up to 2 s for a clean end
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        // ECHILD means there is no such child left to wait for.
        if (r == pid_ || (r < 0 && errno == ECHILD)) reaped = true;
        else ::usleep(10000);
    }
    if (!reaped) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
    }
    // Makes a second Stop do nothing, rather than signal a pid the system may have given to
    // another process.
    pid_ = -1;
}

std::vector<std::string> SinkCommand(const std::string& script, const std::filesystem::path& folder,
                                     const std::vector<std::string>& arguments) {
    // Debian's python3, which has aiosmtpd, whatever else comes first on PATH; -I: nothing of the
    // user's own python set-up.
    std::vector<std::string> argv{"/usr/bin/python3", "-I", std::string(KESTAL_SOURCE_DIR) + "/tests/support/" + script,
                                  folder.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

}  // namespace kestal::testing
