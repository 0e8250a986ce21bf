/*
 * Runs snmpsimd as a child process for the length of a test and reads back what it was asked. The
 * constructor opens the folders to the agent's user, picks an address and a port, and forks the
 * agent, trying again when the port is taken. The log file is the channel back: readiness, a taken
 * port and the requests are all found by searching its text. The process id ties the start to the
 * destructor, and -1 means that there is no child to stop.
 */
#include "peers/snmpsim_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace kestal::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Tries to start the agent on another port when the one it was given was taken meanwhile.
constexpr int kStartAttempts = 5;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Waits at most `limit` for the child to end; true when it was reaped.
bool Reap(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        // A negative result, such as ECHILD for a child reaped already, ends the wait too, since
        // nothing is left to wait for.
        if (done == pid || done < 0) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
}

// "127.A.B.1" with A and B from the process id, so that parallel tests use different addresses.
std::string AgentHost() {
    const unsigned id = static_cast<unsigned>(::getpid());
    return "127." + std::to_string(16 + (id >> 8) % 200) + "." + std::to_string(id % 256) + ".1";
}

// A UDP port free on `host` at this moment, chosen by the system; 0 when none could be had.
int FreePort(const std::string& host) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    ::inet_pton(AF_INET, host.c_str(), &addr.sin_addr);
    socklen_t length = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

}  // namespace

SnmpSimProcess::SnmpSimProcess(const fs::path& dataFolder, const fs::path& workFolder,
                               std::chrono::milliseconds startTimeout)
    : logPath_(workFolder / "snmpsim.log") {
    const fs::path cache = workFolder / "cache";
    fs::create_directories(cache);
    // The cache folder must exist by now, so that this walk opens it too and the agent's user can
    // write in it.
    OpenToAgent(workFolder);
    OpenToAgent(dataFolder);

    std::vector<std::string> options = {"--data-dir=" + dataFolder.string(), "--cache-dir=" + cache.string(),
                                        "--v2c-arch", "--logging-method=stderr"};
    // Only root can hand the agent to another user; under an ordinary user it simply runs as that
    // user.
    if (::geteuid() == 0) {
        options.push_back("--process-user=nobody");
        options.push_back("--process-group=nogroup");
    }
    const std::string host = AgentHost();
    const auto deadline = std::chrono::steady_clock::now() + startTimeout;
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        const int port = FreePort(host);
        if (port == 0) return;
        endpoint_ = host + ":" + std::to_string(port);
        const StartResult started = StartAgent(options, deadline);
        ready_ = started == StartResult::Listening;
        // Only a taken port leads to another round, within the same deadline. After a timeout
        // `ready_` stays false, and `pid_` still names the child for the destructor.
        if (started != StartResult::PortTaken) return;
    }
}

SnmpSimProcess::StartResult SnmpSimProcess::StartAgent(const std::vector<std::string>& options,
                                                       std::chrono::steady_clock::time_point deadline) {
    std::vector<std::string> args = {"timeout", "-k", "5", "600", "snmpsimd", "--agent-udpv4-endpoint=" + endpoint_};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of `args`, which must not change until the exec. execvp
    // needs the null at the end.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // `timeout` then stops the agent too
        // If the parent died between the fork and the prctl, its death signal will never come; a
        // changed parent id shows this, and the child ends by itself.
        if (::getppid() != parent) ::_exit(127);
        // Truncating drops the text of an earlier attempt, whose "Address already in use" would
        // otherwise be taken for this one's.
        const int log = ::open(logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = ::open("/dev/null", O_RDONLY);
        if (log < 0 || null < 0) ::_exit(127);
        ::dup2(null, 0);
        ::dup2(log, 1);
        ::dup2(log, 2);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    if (pid_ < 0) return StartResult::Failed;
    while (std::chrono::steady_clock::now() < deadline) {
        if (ReadAll(logPath_).find("Listening at UDP/IPv4 endpoint") != std::string::npos)
            return StartResult::Listening;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child is reaped, so the system may give its id to another process; -1 keeps the
            // destructor from signalling that one.
            pid_ = -1;
            // The log is read afresh, because the agent may have written its last lines after the
            // read above.
            const bool taken = ReadAll(logPath_).find("Address already in use") != std::string::npos;
            return taken ? StartResult::PortTaken : StartResult::Failed;
        }
        std::this_thread::sleep_for(50ms);
    }
    return StartResult::Failed;  // still starting: the destructor stops it
}

SnmpSimProcess::~SnmpSimProcess() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    // `timeout` passes SIGTERM on and, with "-k 5", kills the agent 5 s later, so 10 s leaves it
    // time to finish. SIGKILL cannot be passed on and is the last resort.
    if (!Reap(pid_, 10s)) {
        ::kill(pid_, SIGKILL);
        Reap(pid_, 5s);
    }
}

std::string SnmpSimProcess::Output() const { return ReadAll(logPath_); }

std::vector<SnmpSimProcess::LoggedRequest> SnmpSimProcess::Requests() const {
    std::vector<LoggedRequest> requests;
    std::istringstream log(Output());
    const std::string marker = "Request var-binds: ";
    for (std::string line; std::getline(log, line);) {
        const auto at = line.find(marker);
        if (at == std::string::npos) continue;
        LoggedRequest request;
        // Every request not flagged NEXT counts as a GET.
        request.kind = line.find("flags: NEXT") != std::string::npos ? "NEXT" : "GET";
        // Each "=<" after the marker counts as one binding. Searching on from `bind + 2` steps
        // past the one just counted; without it the loop would not end.
        for (auto bind = line.find("=<", at); bind != std::string::npos; bind = line.find("=<", bind + 2))
            ++request.oids;
        requests.push_back(request);
    }
    return requests;
}

// Folders get mode 0777, so that the agent can also create files in them, and files get 0644.
// Modes that cannot be set are passed over without a report.
void OpenToAgent(const fs::path& folder) {
    std::error_code ec;
    fs::permissions(folder, fs::perms::all, ec);
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
        fs::permissions(entry.path(),
                        entry.is_directory() ? fs::perms::all
                                             : fs::perms::owner_read | fs::perms::owner_write |
                                                   fs::perms::group_read | fs::perms::others_read,
                        ec);
    }
}

}  // namespace kestal::testing
