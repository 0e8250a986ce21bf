// kestal-cli limits on a station of units served by unitsim: reading a board's limits, setting one of
// a board and one of a board type, and refusing what it cannot find or read.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <optional>

#include <map>

#include "core/network/test_station.h"
#include "platform/codepage.h"
#include "platform/station_lock.h"
#include "support/run_process.h"
#include "support/unitsim_process.h"

namespace kestal {
namespace {

namespace fs = std::filesystem;

using testing::CrLf;
using testing::LoopbackAddress;
using testing::ProcessResult;
using testing::RunProcess;
using testing::TestStation;
using testing::UnitSimProcess;

const std::string kCli = std::string(KESTAL_BIN_DIR) + "/kestal-cli";

// Unit "Узел А": a power board in slot 2 and a switch in slot 5; unit "Узел Б": a power board in slot 1.
class LimitsCli : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim_.ready()) << sim_.error();
        station_.Write("snmp.ini", "community=public\n");
        station_.Write("data.ini", Utf8ToCp1251(CrLf({"[GroupNode]", "Север", "1", Address(0), "Узел А", "2",
                                                      Address(1), "Узел Б"})));
        // A poll finds the boards; the limits command only reads what the station keeps.
        const ProcessResult poll = RunProcess({kCli, "--station", station_.path().string(), "poll"});
        ASSERT_EQ(poll.status, 0) << poll.err;
    }
    std::string Address(int i) const { return LoopbackAddress(i) + ":" + std::to_string(sim_.port()); }

    ProcessResult Cli(std::vector<std::string> args) const {
        args.insert(args.begin(), {kCli, "--station", station_.path().string(), "limits"});
        return RunProcess(args);
    }
    std::string Rrd(const std::string& file) const { return testing::ReadFileBytes(station_.rrd() / file); }
    // Every limit file under rrd/ with its bytes.
    std::map<std::string, std::string> LimitFiles() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(station_.rrd())) {
            if (entry.path().extension() == ".txt")
                files[entry.path().lexically_relative(station_.rrd()).string()] = testing::ReadFileBytes(entry.path());
        }
        return files;
    }

    UnitSimProcess sim_{"[unit " + LoopbackAddress(0) + "]\nboard 2 = PSU-48\nboard 5 = ETH-8\n[unit " +
                        LoopbackAddress(1) + "]\nboard 1 = PSU-48R\n"};
    TestStation station_;
};

TEST_F(LimitsCli, SetsOneLimitOfABoardAndShowsItBack) {
    ProcessResult run = Cli({"Узел А", "2", "Temp", "-5", "45.5"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Rrd("Узел А/2.txt"), "1\n0\n0\n0\n0\n0\n0\n-5\n45.5\n0\n0\n");
    EXPECT_EQ(Rrd("Узел Б/1.txt"), "1\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n");

    run = Cli({"Узел А", "2"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "U_in\tВходное напряжение, В\t0\t0\n"
              "U_out\tВыходное напряжение, В\t0\t0\n"
              "I_load\tТок нагрузки, А\t0\t0\n"
              "Temp\tТемпература, °C\t-5\t45.5\n"
              "Fan\tВентилятор, об/мин\t0\t0\n");
}

// While another program writes the station (the window holds it for its whole run), a command that
// would write waits a moment and then leaves it alone, naming the holder; one that reads goes on.
TEST_F(LimitsCli, AWritingCommandLeavesAStationHeldByAnotherWriterAndNamesIt) {
    const std::map<std::string, std::string> before = LimitFiles();
    std::optional<StationLock> window(std::in_place, station_.data(), "kestal", std::chrono::milliseconds(0));
    ASSERT_TRUE(window->Held());
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"limits", "Узел А", "2", "Temp", "-5", "45.5"}, {"limits", "--type", "1", "U_in", "40", "60"}, {"poll"}}) {
        std::vector<std::string> line{kCli, "--station", station_.path().string()};
        line.insert(line.end(), args.begin(), args.end());
        const ProcessResult run = RunProcess(line);
        EXPECT_EQ(run.status, 1) << args.front();
        EXPECT_NE(run.err.find("сейчас изменяет другая программа (kestal, процесс " + std::to_string(::getpid()) + ", с "),
                  std::string::npos)
            << run.err;
    }
    EXPECT_EQ(LimitFiles(), before);
    EXPECT_EQ(Cli({"Узел А", "2"}).status, 0);  // reading needs no lock
    window.reset();
    EXPECT_EQ(Cli({"Узел А", "2", "Temp", "-5", "45.5"}).status, 0);
}

TEST_F(LimitsCli, TypeLimitReplacesThatParameterOnEveryBoardOfTheType) {
    ASSERT_EQ(Cli({"Узел Б", "1", "U_in", "1", "2"}).status, 0);
    ASSERT_EQ(Cli({"Узел Б", "1", "U_out", "3", "4"}).status, 0);
    // By index, then by name.
    ProcessResult run = Cli({"--type", "1", "U_in", "40", "1e2"});
    ASSERT_EQ(run.status, 0) << run.err;
    run = Cli({"--type", "Коммутатор Ethernet", "Links", "0", "8"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Rrd("Узел А/2.txt"), "1\n40\n100\n0\n0\n0\n0\n0\n0\n0\n0\n");
    EXPECT_EQ(Rrd("Узел Б/1.txt"), "1\n40\n100\n3\n4\n0\n0\n0\n0\n0\n0\n");
    EXPECT_EQ(Rrd("Узел А/5.txt"), "5\n0\n0\n0\n0\n0\n8\n");
    EXPECT_EQ(Rrd("1.txt"), "1\n40\n100\n0\n0\n0\n0\n0\n0\n0\n0\n");
}

TEST_F(LimitsCli, WrongArgumentsAreNamedAndStoreNothing) {
    ASSERT_EQ(Cli({"Узел А", "2", "Temp", "-5", "45"}).status, 0);
    const std::map<std::string, std::string> before = LimitFiles();
    struct Case {
        std::vector<std::string> args;
        std::string named;
    };
    const std::vector<Case> cases{
        {{"Узел В", "2"}, "unknown unit \"Узел В\""},
        {{"Узел А", "3"}, "no board in slot 3"},
        {{"Узел А", "2x"}, "not a slot number: \"2x\""},
        {{"Узел А", "2", "Nope", "1", "2"}, "no parameter \"Nope\""},
        {{"Узел А", "5", "Temp", "abc", "2"}, "not a number: \"abc\""},
        {{"Узел А", "2", "Temp", "1", "1,5"}, "not a number: \"1,5\""},
        {{"Узел А", "2", "Temp", "-", "2"}, "not a number: \"-\""},
        {{"Узел А", "2", "Temp", "1", "1e999"}, "not a number: \"1e999\""},
        {{"Узел А", "2", "Temp", "1", ""}, "not a number: \"\""},
        {{"--type", "99", "Temp", "1", "2"}, "unknown board type \"99\""},
        {{"--type", "Нет такого", "Temp", "1", "2"}, "unknown board type \"Нет такого\""},
        {{"--type", "1", "Links", "1", "2"}, "has no parameter \"Links\""},
        {{"--type", "1", "Temp", "1"}, "usage: limits --type"},
        {{"Узел А", "2", "Temp"}, "usage: limits UNIT SLOT"},
    };
    for (const Case& c : cases) {
        const ProcessResult run = Cli(c.args);
        EXPECT_EQ(run.status, 2) << ::testing::PrintToString(c.args) << run.err;
        EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    }
    EXPECT_EQ(LimitFiles(), before);
}

// Before, a limit that could not be stored was reported as a poll that stored its readings in part.
TEST_F(LimitsCli, ALimitFileThatCannotBeWrittenIsNamedAsSuch) {
    fs::remove(station_.rrd() / "Узел А" / "2.txt");
    fs::create_directories(station_.rrd() / "Узел А" / "2.txt" / "in the way");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"Узел А", "2", "Temp", "-5", "45"}, {"--type", "1", "Temp", "-5", "45"}}) {
        const ProcessResult run = Cli(args);
        EXPECT_EQ(run.status, 1) << args[0];
        EXPECT_NE(run.err.find("Не удалось записать файлов: 1. Первая ошибка: " +
                               (station_.rrd() / "Узел А" / "2.txt").string()),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.err.find("опрос"), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace kestal
