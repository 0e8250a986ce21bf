// kestal-cli upstream on a station of its own: setting and removing the unit a unit or a group is
// reached through, printing the settings, refusing what cannot be stored (status 2, upstream.ini
// unchanged), and a map import keeping the file true.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/network/test_station.h"
#include "platform/codepage.h"
#include "support/run_process.h"

namespace kestal {
namespace {

using testing::CrLf;
using testing::ProcessResult;
using testing::RunProcess;
using testing::TestStation;

const std::string kCli = std::string(KESTAL_BIN_DIR) + "/kestal-cli";

// "Север": Узел А (1), Узел Б (2), Узел В (3); "Юг": Узел Г (4). Nobody answers: no command here asks.
class UpstreamCli : public ::testing::Test {
protected:
    void SetUp() override {
        station_.Write("data.ini", Utf8ToCp1251(CrLf({"[GroupNode]", "Север", "1", "127.0.0.1:9", "Узел А", "2",
                                                      "127.0.0.2:9", "Узел Б", "3", "127.0.0.3:9", "Узел В",
                                                      "[GroupNode]", "Юг", "4", "127.0.0.4:9", "Узел Г"})));
    }
    ProcessResult Cli(std::vector<std::string> args) const {
        args.insert(args.begin(), {kCli, "--station", station_.path().string()});
        return RunProcess(args);
    }
    std::string File() const {
        return std::filesystem::exists(station_.file("upstream.ini")) ? station_.Read("upstream.ini") : "(none)";
    }
    TestStation station_;
};

TEST_F(UpstreamCli, SetsRemovesAndPrintsUnitAndGroupSettings) {
    ProcessResult run = Cli({"upstream", "Узел А", "Узел Б"});
    ASSERT_EQ(run.status, 0) << run.err;
    run = Cli({"upstream", "--group", "Юг", "Узел А"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(File(), "unit.1=2\ngroup.Юг=1\n");
    run = Cli({"upstream"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Узел А\tУзел Б\nгруппа: Юг\tУзел А\n");

    ASSERT_EQ(Cli({"upstream", "Узел А", "--none"}).status, 0);
    EXPECT_EQ(File(), "group.Юг=1\n");
    ASSERT_EQ(Cli({"upstream", "--group", "Юг", "--none"}).status, 0);
    EXPECT_EQ(File(), "");
    EXPECT_EQ(Cli({"upstream"}).out, "");
}

TEST_F(UpstreamCli, WhatCannotBeStoredIsRefusedWithStatus2AndTheFileUnchanged) {
    ASSERT_EQ(Cli({"upstream", "Узел А", "Узел Б"}).status, 0);
    ASSERT_EQ(Cli({"upstream", "Узел Б", "Узел В"}).status, 0);
    const std::string before = File();
    ASSERT_EQ(before, "unit.1=2\nunit.2=3\n");
    struct Case {
        std::vector<std::string> args;
        std::string named;
    };
    const std::vector<Case> cases{
        {{"Узел В", "Узел А"}, "Цепочка «Узел В» → «Узел А» → «Узел Б» → «Узел В» замкнута"},
        // Узел В, without a setting of its own, would be reached through Узел А like its group.
        {{"--group", "Север", "Узел А"}, "Цепочка «Узел В» → «Узел А» → «Узел Б» → «Узел В» замкнута"},
        {{"Узел Д", "Узел А"}, "unknown unit \"Узел Д\""},
        {{"Узел А", "Узел Д"}, "unknown unit \"Узел Д\""},
        {{"--group", "Запад", "Узел А"}, "Группа «Запад» не найдена."},
        {{"Узел Г", "Узел Г"}, "Блок «Узел Г» не может быть доступен через самого себя."},
        {{"Узел Г"}, "usage: upstream"},
        {{"--group", "Юг"}, "usage: upstream"},
        {{"Узел Г", "Узел А", "Узел Б"}, "usage: upstream"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"upstream"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProcessResult run = Cli(args);
        EXPECT_EQ(run.status, 2) << c.named;
        EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
        EXPECT_EQ(File(), before) << c.named;
    }
}

// A map numbers its units afresh: the settings follow the units' names to their new ids, and those
// whose unit, upstream or group the map no longer holds go.
TEST_F(UpstreamCli, MapImportCarriesTheSettingsByNameAndDropsWhatIsGone) {
    station_.Write("upstream.ini", "unit.1=2\nunit.3=4\ngroup.Юг=1\ngroup.Север=4\n");
    const std::filesystem::path map = station_.path() / "карта.ini";
    std::vector<std::string> lines{"[Common]", "encode=utf8", "[AreaNodes]", "[GroupNodes]", "Name[0]=Юг",
                                   "Name[1]=Восток", "[DevNodes]"};
    int i = 0;
    for (const auto& [name, group] : std::vector<std::pair<std::string, std::string>>{
             {"Узел Б", "Восток"}, {"Узел Г", "Юг"}, {"Узел А", "Восток"}, {"Узел Е", "Юг"}}) {
        const std::string n = std::to_string(i++);
        for (const std::string& line : {"IP[" + n + "]=10.0.0." + n, "Name[" + n + "]=" + name, std::string("a"),
                                        std::string("b"), "Kind[" + n + "]=1", "Parent[" + n + "]=" + group})
            lines.push_back(line);
    }
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    testing::WriteFileBytes(map, text);
    const ProcessResult run = Cli({"import-map", map.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // Узел А is now 2 and Узел Б 0; Узел В, and the group Север, are gone.
    EXPECT_EQ(File(), "unit.2=0\ngroup.Юг=2\n");
    EXPECT_EQ(Cli({"upstream"}).out, "Узел А\tУзел Б\nгруппа: Юг\tУзел А\n");
}

}  // namespace
}  // namespace kestal
