/*
 * Forks and executes the kestal binary for a test, and offers two helpers for waiting on it. The
 * constructor leaves the child's pid in pid_; status_ stays empty until WaitForExit has reaped the
 * child. Signal and the destructor look at status_ first, because a reaped pid may already belong
 * to another process.
 */
#include "gui/kestal_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <thread>

namespace kestal::testing {

namespace fs = std::filesystem;

KestalProcess::KestalProcess(const std::vector<std::string>& args, const fs::path& errorFile) {
    const std::string program = std::string(KESTAL_BIN_DIR) + "/kestal";
    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);

    // Taken before the fork: the death signal does not cover a parent that died before prctl ran,
    // so the child compares getppid() with this value.
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
        const int fd = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) ::dup2(fd, STDERR_FILENO);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
}

KestalProcess::~KestalProcess() {
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

std::optional<int> KestalProcess::WaitForExit(std::chrono::milliseconds limit) {
    WaitUntil(
        [&] {
            int status = 0;
            // WNOHANG makes waitpid return 0 while the child runs. Once status_ is set the call is
            // skipped, since a child can be reaped just once.
            if (!status_ && ::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
            return status_.has_value();
        },
        limit);
    return status_;
}

void KestalProcess::Signal(int signal) {
    if (!status_) ::kill(pid_, signal);
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (true) {
        if (condition()) return true;
        // The clock is read after the condition, so even a limit of zero gets one check.
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool SomeoneListens(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    // The terminating null must fit too.
    if (text.size() >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

}  // namespace kestal::testing
