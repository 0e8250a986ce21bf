/*
 * Runs a channel's program for one batch of notices and turns its exit status into a
 * DeliveryResult. Send makes a socket for the program's input and a pipe for its output, spawns it
 * with the strings of ProgramEnvironment, and hands both descriptors and the pid to a Run.
 * Run::Wait then alternates between writing the JSON, reading the output and asking for the exit
 * status, in one thread and without blocking on either side. Until the hand-over the Descriptor
 * objects own the four ends, so an early return closes them. When Wait gives no status the child
 * is still unreaped, and Kill has to follow.
 */
#include "notify/program_sender.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

namespace kestal {
namespace {

using Clock = std::chrono::steady_clock;

// Bytes of output kept for the error text. Drain reads and drops what comes after them, so that a
// talkative program doesn't stall on a full pipe.
constexpr size_t kOutputKept = 512;
constexpr const char* kPassedOn[] = {"PATH", "HOME", "LANG", "LC_ALL", "TZ"};

// Joins the marks that apply with commas, in a fixed order: an event under maintenance that also
// flaps gives "maintenance,flapping", one with no mark an empty string.
std::string Marks(const JournalEvent& event) {
    std::string marks;
    const auto add = [&marks](const char* mark) { marks += (marks.empty() ? "" : ",") + std::string(mark); };
    if (event.suppressedBy != 0) add("upstream");
    if (event.maintenance) add("maintenance");
    if (event.flapping) add("flapping");
    return marks;
}

// A descriptor closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { Close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // Gives up ownership: the destructor then finds -1 and leaves the descriptor to the caller.
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// The program running: feeds its input, keeps the start of its output, and waits for its end up to
// the deadline.
class Run {
public:
    Run(int input, int output, pid_t pid, std::string json) : input_(input), output_(output), pid_(pid), json_(std::move(json)) {}

    // The exit status, or none when the deadline came first.
    std::optional<int> Wait(Clock::time_point deadline) {
        while (true) {
            // Asked before the deadline is looked at, so a program that has ended by then still
            // reports its status, even if time ran out meanwhile.
            if (const auto status = Reaped()) return status;
            // The cast cuts fractions off: with 0.7 ms left this is 0 and the wait is over.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return std::nullopt;
            pollfd fds[2];
            // Closed descriptors are left out. With both closed, n is 0 and poll merely sleeps, 20
            // ms or what is left if that is less.
            nfds_t n = 0;
            if (output_ >= 0) fds[n++] = {output_, POLLIN, 0};
            if (input_ >= 0) fds[n++] = {input_, POLLOUT, 0};
            // The end of the program itself is not a descriptor here: looked for at least every 20 ms.
            ::poll(fds, n, static_cast<int>(std::min<long long>(left, 20)));
            Feed();
            Drain();
        }
    }

    // The program and whatever it started in its group.
    void Kill() {
        ::kill(-pid_, SIGKILL);
        ::kill(pid_, SIGKILL);
        // The group signal misses a program that moved itself to another group, hence the second
        // one to the pid. The blocking wait then collects the child, so that no zombie stays
        // behind; a signal to the station only restarts it.
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }

    ~Run() {
        if (input_ >= 0) ::close(input_);
        if (output_ >= 0) ::close(output_);
    }

    // The first line of what it wrote, for the error.
    std::string FirstLine() const {
        // Without a line break find gives npos, and the whole kept text is the line.
        std::string line = outputText_.substr(0, outputText_.find('\n'));
        return line.substr(0, 200);
    }

private:
    std::optional<int> Reaped() {
        int status = 0;
        const pid_t got = ::waitpid(pid_, &status, WNOHANG);
        if (got != pid_) return std::nullopt;
        // What the program wrote just before it ended may still be in the pipe, and Wait returns
        // without another round.
        Drain();
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        // The shell's convention for a death by signal: SIGKILL, 9, becomes 137, which Send treats
        // as any other nonzero status.
        return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    }

    // Sends as much JSON as the socket takes now; written_ marks where the next round goes on.
    // Closing the socket at the end is what gives the program its end of input.
    void Feed() {
        if (input_ < 0) return;
        while (written_ < json_.size()) {
            const ssize_t n = ::send(input_, json_.data() + written_, json_.size() - written_, MSG_NOSIGNAL);
            if (n > 0) {
                written_ += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
            break;  // it closed its input: the rest is not wanted
        }
        ::close(input_);
        input_ = -1;
    }

    void Drain() {
        if (output_ < 0) return;
        char buffer[4096];
        while (true) {
            const ssize_t n = ::read(output_, buffer, sizeof buffer);
            if (n > 0) {
                if (outputText_.size() < kOutputKept)
                    outputText_.append(buffer, std::min(static_cast<size_t>(n), kOutputKept - outputText_.size()));
                continue;
            }
            // Nothing to read for now. This also ends the loop when a process the program left
            // behind still holds the pipe open, so its exit status is not held up.
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
            ::close(output_);
            output_ = -1;
            return;
        }
    }

    int input_;
    int output_;
    pid_t pid_;
    std::string json_;
    size_t written_ = 0;
    std::string outputText_;
};

}  // namespace

std::vector<std::string> ProgramEnvironment(const std::vector<NoticeItem>& batch, const std::string& station) {
    std::vector<std::string> environment;
    for (const char* name : kPassedOn)
        if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
    const auto set = [&environment](const char* name, const std::string& value) {
        environment.push_back(std::string("KESTAL_") + name + "=" + value);
    };
    // Notices 7 and 8 give "7,8".
    std::string ids;
    for (const NoticeItem& item : batch) ids += (ids.empty() ? "" : ",") + std::to_string(item.noticeId);
    set("STATION", station);
    set("SUBJECT", FormatNotice(batch, station).subject);
    set("COUNT", std::to_string(batch.size()));
    set("NOTICE_IDS", ids);
    // The variables below describe the first notice, and front() needs one.
    if (batch.empty()) return environment;
    const NoticeItem& item = batch.front();
    const JournalEvent& event = item.event;
    // Value and limits are filled for OutOfLimits only; for other kinds the variables are still
    // set, but empty.
    const bool reading = event.kind == EventKind::OutOfLimits;
    const bool limits = reading && HasLimits(event.limits);
    set("NOTICE_ID", std::to_string(item.noticeId));
    set("TRANSITION", TransitionName(item.transition));
    set("KIND", EventKindName(event.kind));
    set("EVENT_ID", std::to_string(event.id));
    set("UNIT_ID", std::to_string(event.unitId));
    set("UNIT", event.unitName);
    set("SLOT", std::to_string(event.slot));
    set("BOARD", event.board);
    set("PARAMETER", event.parameter);
    set("VALUE", reading && event.worst ? NoticeNumberText(*event.worst) : "");
    set("LOWER", limits ? NoticeNumberText(event.limits.first) : "");
    set("UPPER", limits ? NoticeNumberText(event.limits.second) : "");
    set("BEGIN", NoticeTimeText(event.begin));
    set("END", event.end ? NoticeTimeText(*event.end) : "");
    set("TIME", NoticeTimeText(item.time));
    set("MARKS", Marks(event));
    set("TEXT", NoticeLine(item));
    return environment;
}

ProgramSender::ProgramSender(ChannelSettings channel) : channel_(std::move(channel)) {}

DeliveryResult ProgramSender::Send(const std::vector<NoticeItem>& batch, const std::string& station) {
    DeliveryResult result;
    if (channel_.argv.empty()) {
        result.error = "программа не задана";
        return result;
    }
    const std::string& program = channel_.argv.front();
    // Its input a socket rather than a pipe: a program that ends without reading it costs a send
    // error (MSG_NOSIGNAL), never a SIGPIPE to the station.
    int inputFds[2], outputFds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, inputFds) != 0) {
        result.error = std::string("не удалось запустить программу ") + program + ": " + std::strerror(errno);
        return result;
    }
    Descriptor inputChild(inputFds[1]), inputOurs(inputFds[0]);
    // Close-on-exec keeps these ends out of programs other threads start meanwhile; a stray copy
    // of the write end would delay the end of output.
    if (::pipe2(outputFds, O_CLOEXEC) != 0) {
        result.error = "не удалось запустить программу " + program + ": " + std::strerror(errno);
        return result;
    }
    Descriptor outputChild(outputFds[1]), outputOurs(outputFds[0]);
    ::shutdown(inputFds[0], SHUT_RD);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the order added: the copies to 0, 1 and 2 must come before the closing of
    // everything from 3 up, which takes the originals too.
    posix_spawn_file_actions_adddup2(&actions, inputChild.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outputChild.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outputChild.get(), STDERR_FILENO);
    // Nothing else of the station's: no socket or file another thread opened without close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // Blocked and ignored signals would otherwise pass through exec to the program.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // 0 makes a new group whose number is the child's pid; Run::Kill relies on it when it signals
    // -pid_.
    posix_spawnattr_setpgroup(&attributes, 0);
    // Without its flag each of the attributes set above is ignored.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    std::vector<std::string> environment = ProgramEnvironment(batch, station);
    std::vector<char*> argv, envp;
    // The pointers refer into channel_.argv and environment, which must stay unchanged until
    // posix_spawn returns.
    for (const std::string& argument : channel_.argv) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    // Taken before the spawn, so starting the program and building the JSON count towards the
    // timeout.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(channel_.timeoutSeconds);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns the error number itself, so the text comes from spawned and not from
    // errno.
    if (spawned != 0) {
        result.error = "не удалось запустить программу " + program + ": " +
                       (spawned == ENOENT ? std::string("её нет") : std::string(std::strerror(spawned)));
        return result;
    }
    // The station's copies of the child's ends must go: with them open, Drain would never see the
    // end of output, nor Feed that the program closed its input.
    inputChild.Close();
    outputChild.Close();
    ::fcntl(inputOurs.get(), F_SETFL, O_NONBLOCK);
    ::fcntl(outputOurs.get(), F_SETFL, O_NONBLOCK);
    Run run(inputOurs.Release(), outputOurs.Release(), pid, BatchJson(batch, station));
    const std::optional<int> status = run.Wait(deadline);
    if (!status) {
        run.Kill();
        result.error = "программа " + program + " не завершилась за " + std::to_string(channel_.timeoutSeconds) +
                       " с и остановлена";
        return result;
    }
    result.answered = true;
    result.answer = "код завершения " + std::to_string(*status);
    result.delivered = *status == 0;
    if (!result.delivered) {
        result.error = "программа " + program + " завершилась с кодом " + std::to_string(*status);
        if (const std::string line = run.FirstLine(); !line.empty()) result.error += ": " + line;
    }
    return result;
}

}  // namespace kestal
