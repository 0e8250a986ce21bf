// What the station core's threads share with the window's thread: the environment and the C library's
// locale, which the toolkit reads without a lock as it builds and draws windows, and what the window's
// callbacks capture. The core's threads must change neither of the first two, and copy or destroy
// nothing of the callbacks: either lets the window's thread read freed memory now and then.
#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gui/station_window.h"
#include "support/thread_probe.h"
#include "support/unitsim_process.h"

namespace kestal {
namespace {

using testing::LoopbackAddress;
using testing::ThreadProbe;

std::map<std::string, std::string> Environment() {
    std::map<std::string, std::string> variables;
    for (char** line = environ; *line; ++line) {
        const std::string text = *line;
        const size_t equals = text.find('=');
        variables[text.substr(0, equals)] = equals == std::string::npos ? "" : text.substr(equals + 1);
    }
    return variables;
}

// The names of the variables set, changed or removed (only names: values may be secrets).
std::vector<std::string> ChangedVariables(const std::map<std::string, std::string>& before,
                                          const std::map<std::string, std::string>& after) {
    std::vector<std::string> names;
    for (const auto& [name, value] : after)
        if (const auto was = before.find(name); was == before.end() || was->second != value) names.push_back(name);
    for (const auto& [name, value] : before)
        if (!after.contains(name)) names.push_back(name);
    return names;
}

// Unit 1 (Узел А) in the node list with a power board; a second unit to add, with a switch.
class ProcessStateTest : public testing::StationWindowTest {
protected:
    void SetUp() override {
        StartUnits("[unit " + LoopbackAddress(0) + "]\nboard 1 = PSU-48\n[unit " + LoopbackAddress(1) +
                   "]\nboard 3 = ETH-8\n");
        WriteNodeList({"[GroupNode]", "Север", "1", Address(0), "Узел А"});
    }
};

// Before, the core's thread started the SNMP library at the window's first request, and the start
// rewrote the environment while the toolkit read it: now and then the window crashed.
TEST_F(ProcessStateTest, TheCoresWorkLeavesTheEnvironmentAndTheLocaleAlone) {
    char** const environment = environ;
    const std::map<std::string, std::string> variables = Environment();
    const std::string locale = std::setlocale(LC_ALL, nullptr);

    // Every way the core asks the units: the discovery at opening, a poll (the engine), a unit added
    // and a board read (one request after another), and the journal's thread.
    OpenWindow();
    PollOnCore();
    bool added = false, read = false, told = false;
    frame->Core().AddUnit(Address(1), "Узел Б", [&](int, WriteFailures) { added = true; });
    frame->Core().ReadBoard(1, 1, [&](std::optional<BoardReadings>) { read = true; });
    frame->Core().UnitAvailability(1, [&](std::string) { told = true; });
    WaitForCore();
    EXPECT_TRUE(added && read && told);

    EXPECT_EQ(environ, environment) << "the environment was reallocated";
    EXPECT_EQ(ChangedVariables(variables, Environment()), std::vector<std::string>{});
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), locale);
}

// Before, the window had the core's calls posted by CallAfter, which copied them on the core's thread:
// a dialog's weak reference in a callback was copied there while the window's thread went through the
// dialog's list of references, and the dialog crashed as it went.
TEST_F(ProcessStateTest, WhatTheWindowsCallbacksHoldIsCopiedAndGoesOnlyOnItsThread) {
    OpenWindow();
    const auto threads = std::make_shared<ThreadProbe::Threads>();
    bool read = false, told = false;
    {
        const ThreadProbe probe(threads);
        frame->Core().ReadBoard(1, 1, [probe, &read](std::optional<BoardReadings>) { read = true; });
        frame->Core().UnitAvailability(1, [probe, &told](std::string) { told = true; });
    }
    WaitForCore();
    EXPECT_TRUE(read && told);
    EXPECT_EQ(threads->seen, std::set<std::thread::id>{std::this_thread::get_id()});
}

}  // namespace
}  // namespace kestal
