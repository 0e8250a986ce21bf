// Moving the databases to another folder and resetting every limit, through the node list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/network/test_station.h"
#include "network/node_list.h"
#include "platform/codepage.h"
#include "support/recording_prompter.h"
#include "support/temp_folder.h"
#include "support/unitsim_process.h"

namespace kestal {
namespace {

namespace fs = std::filesystem;
using testing::CrLf;
using testing::FastSnmp;
using testing::LoopbackAddress;
using testing::ReadFileBytes;
using testing::RecordingPrompter;
using testing::TempFolder;
using testing::TestStation;
using testing::UnitSimProcess;
using testing::WriteFileBytes;

using Move = NodeList::DbFolderMove;

// One unit "три" with a power board (type 1) in slot 3 and a switch in slot 7.
class NodeListSettingsTest : public ::testing::Test {
protected:
    // A simulator that did not start ends the test here. The port is part of the node list, so
    // data.ini can be written only once the simulator has one.
    void SetUp() override {
        ASSERT_TRUE(sim_.ready()) << sim_.error();
        station_.Write("data.ini", Utf8ToCp1251(CrLf({"[GroupNode]", "A", "3", Address(), "три"})));
    }
    std::string Address() const { return LoopbackAddress(0) + ":" + std::to_string(sim_.port()); }

    UnitSimProcess sim_{"[unit " + LoopbackAddress(0) + "]\nboard 3 = PSU-48\nboard 7 = ETH-8\n"};
    TestStation station_;
    RecordingPrompter prompter_;
};

TEST_F(NodeListSettingsTest, TheCurrentFolderIsRefusedWithNothingMovedOrWritten) {
    NodeList list(station_.path(), prompter_, FastSnmp());
    list.Discover();
    // The station folder and its rrd folder both count as the current place, also with a trailing
    // separator (what / "" adds) or a dot step. Comparing the strings as given would take the last
    // two for new folders.
    for (const fs::path& folder : {station_.path(), station_.rrd(), station_.path() / "", station_.rrd() / "." / ""}) {
        EXPECT_EQ(list.MoveDatabases(folder.string()), Move::Current) << folder;
    }
    EXPECT_TRUE(fs::exists(station_.rrd() / "три" / "3.rrd"));
    EXPECT_FALSE(fs::exists(station_.file("config.ini")));
    EXPECT_TRUE(prompter_.records.empty());
}

TEST_F(NodeListSettingsTest, MovedDatabasesAreWhereTheNextStartLooks) {
    TempFolder target;
    {
        // The first list has a block of its own, so that it is gone before the files are checked
        // and a second list opens the same station.
        NodeList list(station_.path(), prompter_, FastSnmp());
        list.Discover();
        ASSERT_EQ(list.MoveDatabases(target.path().string()), Move::Moved);
        EXPECT_EQ(list.WorkingFolder(), target.path());
        EXPECT_EQ(list.RrdFolder(), target.path() / "rrd");
        // Moving there again is choosing the current folder.
        EXPECT_EQ(list.MoveDatabases((target.path() / "rrd").string()), Move::Current);
    }
    EXPECT_TRUE(fs::exists(target.path() / "rrd" / "три" / "3.rrd"));
    EXPECT_FALSE(fs::exists(station_.rrd() / "три" / "3.rrd"));
    // Position 0 means that config.ini begins with the target path, once converted back from
    // Windows-1251.
    EXPECT_EQ(Cp1251ToUtf8(station_.Read("config.ini")).find(target.path().string()), 0u);

    // No Discover() here: the constructor alone has to find the moved folder through config.ini.
    NodeList again(station_.path(), prompter_, FastSnmp());
    EXPECT_EQ(again.RrdFolder(), target.path() / "rrd");
    EXPECT_TRUE(prompter_.records.empty()) << prompter_.records.front().text;
}

TEST_F(NodeListSettingsTest, ResetDeletesLimitFilesOneLevelDownAndReadsTheDefaults) {
    TempFolder target;
    NodeList list(station_.path(), prompter_, FastSnmp());
    list.Discover();
    // Taken before a limit is set, these are the values the reset has to bring back.
    const Limits defaults = list.GetBounds(3, 3);
    ASSERT_EQ(list.MoveDatabases(target.path().string()), Move::Moved);
    // One limit of each kind: the board's goes to 3.txt in the unit's folder, the type's to 1.txt
    // in rrd itself. The move came first, so the reset has to work in the new folder.
    list.SetBound(3, 3, 0, 2, 9);
    list.SetTypeLimit(1, 1, 3, 4);
    const fs::path rrd = target.path() / "rrd";
    const fs::path unit = rrd / "три";
    ASSERT_TRUE(fs::exists(unit / "3.txt"));
    ASSERT_TRUE(fs::exists(rrd / "1.txt"));
    // This file is named like a limit file but lies two levels below rrd, deeper than the reset
    // goes. notes.csv lies at the right depth but is no limit file.
    WriteFileBytes(unit / "deeper" / "5.txt", "kept");
    WriteFileBytes(unit / "notes.csv", "kept");

    EXPECT_TRUE(list.ResetLimits().empty());

    EXPECT_FALSE(fs::exists(unit / "3.txt"));
    EXPECT_FALSE(fs::exists(rrd / "1.txt"));
    EXPECT_EQ(list.GetBounds(3, 3), defaults);
    EXPECT_EQ(list.TypeLimitsOf(1), Limits(defaults.size(), LimitPair{0, 0}));
    EXPECT_EQ(ReadFileBytes(unit / "deeper" / "5.txt"), "kept");
    EXPECT_EQ(ReadFileBytes(unit / "notes.csv"), "kept");
    EXPECT_TRUE(fs::exists(unit / "3.rrd"));
    // The placement record is written again at once: the former boards of a unit must not depend on
    // the next poll coming before the program ends.
    EXPECT_TRUE(fs::exists(unit / "boards.txt"));
    EXPECT_TRUE(prompter_.records.empty());
}

TEST_F(NodeListSettingsTest, ResetWithoutItsFolderDoesNothing) {
    NodeList list(station_.path(), prompter_, FastSnmp());
    list.Discover();
    list.SetBound(3, 3, 0, 2, 9);
    // With rrd renamed away the reset leaves the limits in memory as well: the pair stays (2, 9),
    // and no new rrd folder appears.
    fs::rename(station_.rrd(), station_.path() / "elsewhere");
    EXPECT_TRUE(list.ResetLimits().empty());
    EXPECT_FALSE(fs::exists(station_.rrd()));
    EXPECT_EQ(list.GetBounds(3, 3)[0], (LimitPair{2, 9}));
}

TEST_F(NodeListSettingsTest, ResetNamesTheFileItCouldNotDelete) {
    NodeList list(station_.path(), prompter_, FastSnmp());
    list.Discover();
    list.SetBound(3, 3, 0, 2, 9);
    const fs::path held = station_.rrd() / "три" / "3.txt";
    // Root deletes what file modes forbid; an immutable file it cannot delete.
    if (std::system(("chattr +i '" + held.string() + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "the file system cannot make a file immutable";
    const std::vector<fs::path> kept = list.ResetLimits();
    // Cleared straight after the reset, because neither the file nor the folders above it can be
    // deleted while the flag stands.
    std::system(("chattr -i '" + held.string() + "'").c_str());
    EXPECT_EQ(kept, std::vector<fs::path>{held});
    EXPECT_FALSE(fs::exists(station_.rrd() / "три" / "7.txt"));
}

}  // namespace
}  // namespace kestal
