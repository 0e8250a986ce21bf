#include "support/rrdcached_process.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace kestal::testing {
namespace {

using Clock = std::chrono::steady_clock;

bool Accepts(const std::string& socketPath) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

}  // namespace

RrdCachedProcess::RrdCachedProcess(std::chrono::seconds flushInterval, std::chrono::milliseconds startTimeout)
    : flushInterval_(flushInterval), startTimeout_(startTimeout) {
    std::filesystem::create_directories(folder_ / "journal");
    Start();
}

RrdCachedProcess::~RrdCachedProcess() { Stop(); }

std::string RrdCachedProcess::address() const { return "unix:" + (folder_ / "sock").string(); }

bool RrdCachedProcess::Start() {
    if (pid_ > 0) return ready_;
    ready_ = false;
    const std::string base = folder_.path().string();
    const std::string listen = "unix:" + (folder_ / "sock").string();
    const std::string pidFile = (folder_ / "pid").string();
    const std::string journal = (folder_ / "journal").string();
    const std::string log = (folder_ / "log").string();
    const std::string flush = std::to_string(flushInterval_.count());
    // A killed daemon leaves its socket and pid file, which would stop the next one from starting.
    std::filesystem::remove(folder_ / "sock");
    std::filesystem::remove(folder_ / "pid");
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(127);
        ::execlp("rrdcached", "rrdcached", "-g", "-l", listen.c_str(), "-p", pidFile.c_str(), "-j",
                 journal.c_str(), "-b", base.c_str(), "-o", log.c_str(), "-w", "3600", "-z", "1", "-f",
                 flush.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid_ < 0) return false;
    const auto deadline = Clock::now() + startTimeout_;
    while (Clock::now() < deadline) {
        if (Accepts((folder_ / "sock").string())) {
            ready_ = true;
            return true;
        }
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void RrdCachedProcess::Reap(std::chrono::milliseconds wait) {
    const auto deadline = Clock::now() + wait;
    while (Clock::now() < deadline) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

void RrdCachedProcess::Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    Reap(std::chrono::seconds(5));
}

void RrdCachedProcess::Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    Reap(std::chrono::seconds(5));
    ready_ = false;
}

std::string RrdCachedProcess::JournalText() const {
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(folder_ / "journal")) {
        std::ifstream in(entry.path(), std::ios::binary);
        text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return text;
}

}  // namespace kestal::testing
