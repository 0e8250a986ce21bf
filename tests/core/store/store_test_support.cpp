/*
 * Builds the two-type board catalogue of the store tests and runs rrdtool as a child process,
 * collecting what it prints. RrdInfo and RrdLastUpdate are parsers over RunRrdtool: each passes
 * one subcommand and a file and reads the returned text. Neither asks for the exit status, so a
 * run that prints nothing gives an empty map or a time of 0.
 */
#include "core/store/store_test_support.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

namespace kestal::testing {

// The oid is made from the name and is not numeric: "temp" gives ".1.temp".
board_type::BoardParam Param(const std::string& name, const std::string& sourceType) {
    board_type::BoardParam param;
    param.oid = ".1." + name;
    param.name = name;
    param.label = name;
    param.source_type = sourceType;
    return param;
}

TestCatalogue::TestCatalogue() {
    board_type::BoardType alpha;
    alpha.name = "Alpha";
    alpha.index = 7;
    alpha.board_names = {"ALPHA"};
    alpha.params = {Param("temp", "GAUGE"), Param("volt", "GAUGE"), Param("rx", "GAUGE")};
    board_type::BoardType beta;
    beta.name = "Beta";
    beta.index = 2;
    beta.board_names = {"BETA"};
    // sq1 and Sq1 differ only in case.
    beta.params = {Param("sq1", "GAUGE"), Param("Sq1", "GAUGE"), Param("cnt", "DDERIVE"),
                   Param("cnt2", "DDERIVE"), Param("s", "GAUGE")};
    // alpha() and beta() read positions 0 and 1, so this order must stay.
    types = {alpha, beta};
}

// A status of -1 means that rrdtool could not be started or did not exit by itself, for example
// after a signal.
std::string RunRrdtool(const std::vector<std::string>& args, int* status) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output is redirected; error messages go where the test's own go. The copy to
    // descriptor 1 must come before the closes.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<std::string> all = {"rrdtool"};
    all.insert(all.end(), args.begin(), args.end());
    // These pointers lead into the strings of `all`, which must not change until the spawn.
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "rrdtool", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // The parent's write end must be closed by now, or the read loop would never see the end of
    // the output. Reading comes before waitpid because a child that fills the pipe blocks until
    // someone reads.
    std::string out;
    if (rc == 0) {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    int wstatus = 0;
    if (rc == 0) ::waitpid(pid, &wstatus, 0);
    if (status) *status = rc == 0 && WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return out;
}

std::map<std::string, std::string> RrdInfo(const std::filesystem::path& file) {
    std::map<std::string, std::string> info;
    std::istringstream in(RunRrdtool({"info", file.string()}));
    std::string line;
    while (std::getline(in, line)) {
        // Splits at the first " = ": the line ds[temp].type = "GAUGE" gives the key ds[temp].type
        // and, without its quotes, the value GAUGE.
        size_t eq = line.find(" = ");
        if (eq == std::string::npos) continue;
        std::string value = line.substr(eq + 3);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        info[line.substr(0, eq)] = value;
    }
    return info;
}

LastUpdate RrdLastUpdate(const std::filesystem::path& file) {
    LastUpdate last;
    std::istringstream in(RunRrdtool({"lastupdate", file.string()}));
    std::string namesLine, blank, valuesLine;
    std::getline(in, namesLine);
    std::getline(in, blank);
    std::getline(in, valuesLine);
    std::istringstream names(namesLine);
    std::istringstream values(valuesLine);
    std::string time;
    values >> time;
    if (time.empty()) return last;
    // The time is printed with a colon, as in "1700000000:"; stoll stops at it.
    last.time = std::stoll(time);
    std::string name, value;
    while (names >> name && values >> value) last.values[name] = value;
    return last;
}

}  // namespace kestal::testing
