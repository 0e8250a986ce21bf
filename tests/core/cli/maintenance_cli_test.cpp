// kestal-cli maintenance on a station folder: periods added, listed and removed, and the refusals that
// leave maintenance.ini as it was.
#include <gtest/gtest.h>

#include "core/network/test_station.h"
#include "network/maintenance/maintenance_schedule.h"
#include "platform/codepage.h"
#include "support/run_process.h"

namespace kestal {
namespace {

using testing::CrLf;
using testing::ProcessResult;
using testing::RunProcess;
using testing::TestStation;

const std::string kCli = std::string(KESTAL_BIN_DIR) + "/kestal-cli";

// GoogleTest builds a new fixture for each test, and each Cli call is a process of its own, so
// what one command leaves for the next is what the station folder's files hold.
class MaintenanceCli : public ::testing::Test {
protected:
    // After the group's name come triples of id, address and unit name. These names are what
    // --unit and --group are matched against: "Узел Я" and "Юг" in the refusals are absent here.
    void SetUp() override {
        station_.Write("data.ini", Utf8ToCp1251(CrLf({"[GroupNode]", "Север", "1", "no address", "Узел А", "2",
                                                      "no address", "Узел Б"})));
    }
    ProcessResult Cli(std::vector<std::string> args) const {
        args.insert(args.begin(), {kCli, "--station", station_.path().string(), "maintenance"});
        return RunProcess(args);
    }
    // The "(none)" text lets a comparison of two File() results also catch a file that was created
    // or deleted in between.
    std::string File() const {
        return std::filesystem::exists(station_.file(kMaintenanceFileName)) ? station_.Read(kMaintenanceFileName)
                                                                             : "(none)";
    }

    TestStation station_;
};

TEST_F(MaintenanceCli, AddsListsAndRemoves) {
    ProcessResult run = Cli({"add", "--unit", "Узел А", "--from", "2024-05-01 22:00", "--to", "2024-05-02 02:00",
                             "--comment", "замена платы"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "1\n");
    // Russian and English day names are mixed on purpose of the check below: "пт,sat" is listed as
    // "fri,sat". The time runs past midnight, so an end earlier than the start is accepted for
    // weekly periods, while dated ones are refused for it.
    run = Cli({"add", "--group", "Север", "--days", "пт,sat", "--time", "22:00-02:00"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "2\n");
    ASSERT_EQ(Cli({"add", "--all", "--days", "mon", "--time", "01:00-01:30"}).status, 0);

    run = Cli({"list"});
    ASSERT_EQ(run.status, 0) << run.err;
    // No command line above gives this value, so the expected listing takes it from the file; the
    // first period's value must fit all three.
    const std::string by = ReadMaintenanceFile(station_.file(kMaintenanceFileName)).periods.at(0).by;
    EXPECT_FALSE(by.empty());
    EXPECT_EQ(run.out, "1\tunit Узел А\t2024-05-01 22:00..2024-05-02 02:00\tзамена платы\t" + by +
                           "\n2\tgroup Север\tfri,sat 22:00-02:00\t\t" + by + "\n3\tall\tmon 01:00-01:30\t\t" + by + "\n");
    run = Cli({"list", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("{\"number\":2,\"group\":\"Север\",\"days\":[\"fri\",\"sat\"],\"time\":\"22:00-02:00\""),
              std::string::npos)
        << run.out;

    run = Cli({"remove", "2"});
    ASSERT_EQ(run.status, 0) << run.err;
    run = Cli({"list"});
    // The leading newline ties the match to the start of a line. It works because period 1 is
    // still listed ahead; the next check shows that period 3 keeps its number after the removal.
    EXPECT_EQ(run.out.find("\n2\t"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("3\tall"), std::string::npos) << run.out;
}

TEST_F(MaintenanceCli, RefusesWithStatusTwoAndLeavesTheFileAlone) {
    // One valid period first, so that the file has content a refused command could damage.
    ASSERT_EQ(Cli({"add", "--all", "--days", "mon", "--time", "01:00-02:00"}).status, 0);
    const std::string before = File();
    // Rows differ from an accepted command in little. For example, 2024-02-30 lies before its --to
    // date, so the order of the two cannot be the reason for refusal, only the impossible day.
    // Each row needs at least two words, as the loop's messages read args.at(1).
    const std::vector<std::vector<std::string>> refused = {
        {"add", "--unit", "Узел Я", "--days", "mon", "--time", "01:00-02:00"},
        {"add", "--group", "Юг", "--days", "mon", "--time", "01:00-02:00"},
        {"add", "--all", "--from", "2024-05-02 02:00", "--to", "2024-05-01 22:00"},
        {"add", "--all", "--from", "2024-05-02 02:00", "--to", "2024-05-02 02:00"},
        {"add", "--all", "--from", "2024-02-30 02:00", "--to", "2024-05-02 02:00"},
        {"add", "--all", "--days", "", "--time", "01:00-02:00"},
        {"add", "--all", "--days", "mon,fry", "--time", "01:00-02:00"},
        {"add", "--all", "--days", "mon", "--time", "25:00-02:00"},
        {"add", "--all", "--days", "mon", "--time", "01:00"},
        {"add", "--all", "--group", "Север", "--days", "mon", "--time", "01:00-02:00"},
        {"add", "--days", "mon", "--time", "01:00-02:00"},
        {"add", "--all", "--days", "mon", "--from", "2024-05-01 22:00", "--to", "2024-05-02 02:00"},
        {"add", "--all", "--days", "mon", "--time", "01:00-02:00", "--comment", "a\nb"},
        {"remove", "7"},
        {"remove", "x"},
        {"list", "--all"},
        {"rename", "1"},
    };
    for (const std::vector<std::string>& args : refused) {
        const ProcessResult run = Cli(args);
        EXPECT_EQ(run.status, 2) << args.at(0) << " " << args.at(1) << ": " << run.err;
        EXPECT_FALSE(run.err.empty());
        // Compared after each command, so the first row reported is the one that changed the file;
        // later rows would fail with it, since the expected text is never read again.
        EXPECT_EQ(File(), before) << args.at(1);
    }
}

}  // namespace
}  // namespace kestal
