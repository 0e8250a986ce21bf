/*
 * Forks and executes rrdcached, then tries to connect to its address until a connection succeeds.
 * The constructor settles the folders and the port once and calls Start, which may be called again
 * after Stop or Kill and reuses them. Stop and Kill differ in the signal they send and leave the
 * waiting to Reap. A pid_ above 0 means a child that has not been reaped yet.
 */
#include "support/rrdcached_process.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace kestal::testing {
namespace {

using Clock = std::chrono::steady_clock;

// A TCP port of 127.0.0.1 that nothing listens on now.
int FreeLoopbackPort() {
    // Port 0 in the zeroed address makes the kernel choose a free port, and getsockname reads its
    // choice back. The socket is closed again so that the daemon can bind the port. The result is
    // 0 when a call fails.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0) ::close(fd);
    return port;
}

// A completed connection is the whole test: it is closed at once and nothing is sent.
bool AcceptsOnLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

bool Accepts(const std::string& socketPath) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The struct is zeroed and its last byte is never written, so the path stays null-terminated.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

}  // namespace

RrdCachedProcess::RrdCachedProcess(std::chrono::seconds flushInterval, std::chrono::milliseconds startTimeout,
                                   Listen listen)
    : flushInterval_(flushInterval), startTimeout_(startTimeout), listen_(listen) {
    std::filesystem::create_directories(folder_ / "journal");
    if (listen_ == Listen::Loopback) {
        std::filesystem::create_directories(BaseFolder());
        // Chosen once and not in Start, so that a restarted daemon has the address the station was
        // given.
        port_ = FreeLoopbackPort();
    }
    Start();
}

RrdCachedProcess::~RrdCachedProcess() { Stop(); }

std::string RrdCachedProcess::address() const {
    if (listen_ == Listen::Loopback) return "127.0.0.1:" + std::to_string(port_);
    return "unix:" + (folder_ / "sock").string();
}

bool RrdCachedProcess::Accepting() const {
    return listen_ == Listen::Loopback ? AcceptsOnLoopback(port_) : Accepts((folder_ / "sock").string());
}

bool RrdCachedProcess::Start() {
    // A child that has not been reaped is not started twice; the caller gets the result of the
    // earlier start.
    if (pid_ > 0) return ready_;
    ready_ = false;
    const bool tcp = listen_ == Listen::Loopback;
    const std::string base = tcp ? BaseFolder().string() : folder_.path().string();
    const std::string listen = address();
    const std::string pidFile = (folder_ / "pid").string();
    const std::string journal = (folder_ / "journal").string();
    const std::string log = (folder_ / "log").string();
    const std::string flush = std::to_string(flushInterval_.count());
    // A killed daemon leaves its socket and pid file, which would stop the next one from starting.
    std::filesystem::remove(folder_ / "sock");
    std::filesystem::remove(folder_ / "pid");
    // Taken before the fork, for the child to compare with.
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Had the parent died before prctl took effect, no signal would ever come; a changed
        // parent id shows that case.
        if (::getppid() != parent) ::_exit(127);
        // With -g the daemon does not fork away, so pid_ stays its own process id and signals and
        // waitpid reach it.
        std::vector<const char*> argv = {"rrdcached", "-g", "-l", listen.c_str(), "-p", pidFile.c_str(), "-j",
                                         journal.c_str(), "-b", base.c_str(), "-o", log.c_str(), "-w", "3600",
                                         "-z", "1", "-f", flush.c_str()};
        // Names are relative to the base folder, never outside it, and may name folders still to be made.
        if (tcp) argv.insert(argv.end(), {"-B", "-R"});
        argv.push_back(nullptr);
        ::execvp("rrdcached", const_cast<char* const*>(argv.data()));
        ::_exit(127);
    }
    if (pid_ < 0) return false;
    const auto deadline = Clock::now() + startTimeout_;
    while (Clock::now() < deadline) {
        if (Accepting()) {
            ready_ = true;
            return true;
        }
        // The daemon ended before it accepted anything, for example with 127 because it could not
        // be executed. Reaping it here avoids waiting out the deadline.
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // After a timeout pid_ stays set, so that Stop or the destructor can still end the child.
    return false;
}

// Needs pid_ above 0, since waitpid on -1 would take any child of the test. It polls to keep the
// wait bounded; after the deadline SIGKILL, which cannot be caught, lets the blocking waitpid
// return.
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
    // Makes repeated calls harmless: kill with -1 would signal every process the test may signal.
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
    // The iterator promises no order, so look for entries in the text rather than rely on the
    // sequence of files.
    for (const auto& entry : std::filesystem::directory_iterator(folder_ / "journal")) {
        std::ifstream in(entry.path(), std::ios::binary);
        text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return text;
}

}  // namespace kestal::testing
