/*
 * Spawns a program with its output going to two temporary files, then polls until it ends or the
 * deadline kills it. The same polling loop sends the optional signal, once. The files are read
 * back only after the program has been reaped, and before the temporary folder goes. As the output
 * goes to files and not pipes, a program that writes a lot cannot block on a reader.
 */
#include "support/run_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>
#include <thread>

#include "support/temp_folder.h"

extern char** environ;

namespace kestal::testing {

ProcessResult RunProcess(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
                         const std::vector<std::string>& environment, std::optional<SignalAt> signal) {
    ProcessResult result;
    TempFolder folder;
    const std::string outPath = (folder / "out").string();
    const std::string errPath = (folder / "err").string();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    // These pointers borrow the caller's strings, which outlive the spawn.
    for (const std::string& entry : environment) env.push_back(const_cast<char*>(entry.c_str()));
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view name(*entry, std::string_view(*entry).find('='));
        // An inherited entry is dropped when the caller sets the same name. The "=" is part of the
        // comparison, so a given "PATHS=x" does not displace the inherited "PATH=/bin".
        const bool replaced = std::any_of(environment.begin(), environment.end(), [&](const std::string& e) {
            return e.compare(0, name.size() + 1, std::string(name) + "=") == 0;
        });
        if (!replaced) env.push_back(*entry);
    }
    env.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so argv[0] has to be a path to the program.
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        result.err = "cannot start " + argv[0];
        return result;
    }

    const auto started = std::chrono::steady_clock::now();
    const auto deadline = started + timeout;
    std::optional<std::chrono::steady_clock::time_point> signalled;
    int wstatus = 0;
    // With WNOHANG, waitpid gives 0 while the program still runs, and reaps it once it has ended.
    while (waitpid(pid, &wstatus, WNOHANG) == 0) {
        // The condition is asked only after the delay has passed, and no more once the signal is
        // sent.
        if (signal && !signalled && std::chrono::steady_clock::now() >= started + signal->after &&
            (!signal->when || signal->when())) {
            kill(pid, signal->signal);
            signalled = std::chrono::steady_clock::now();
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            // After SIGKILL this wait may block, as the program cannot ignore that signal; it
            // leaves no zombie behind.
            waitpid(pid, &wstatus, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A program ended by a signal, whether ours or another, keeps the status -1.
    if (!result.timedOut && WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
    // Measured when the loop notices the end, so it can be about one 20 ms sleep too long.
    if (signalled)
        result.afterSignal =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - *signalled);
    result.out = ReadFileBytes(outPath);
    result.err = ReadFileBytes(errPath);
    return result;
}

}  // namespace kestal::testing
