/*
 * Checks the node list file in both directions: the bytes FormatNodeListFile writes against a
 * golden file, and what ReadNodeListFile makes of sound, odd and damaged files. A group is a
 * marker line and a name line, followed by three lines per unit: id, address and name. The reader
 * does not stop at a bad id but returns the units it could read together with the first damage
 * found. The tests therefore compare groups, highest id and damaged line side by side.
 */
#include "network/node_list_file.h"

#include <gtest/gtest.h>

#include "core/network/describe_groups.h"
#include "support/temp_folder.h"

namespace kestal {
namespace {

using testing::DescribeGroups;
using testing::ReadFileBytes;
using testing::TempFolder;
using testing::WriteFileBytes;

// Built from the source folder, so the tests find the file from any working directory.
const std::filesystem::path kGolden = std::filesystem::path(KESTAL_SOURCE_DIR) / "tests/core/network/golden";

// The content of golden/data.ini as groups. Both the writing and the reading test use it, so it
// and the file must change together. The first group has no unit on purpose: it must survive too.
std::vector<GroupParam> GoldenGroups() {
    GroupParam north{"Север", {}};
    GroupParam user{kUserGroupName, {}};
    user.nodes[7] = NodeParam{7, "10.0.0.5", "Станция 1", kUserGroupName, {}};
    user.nodes[12] = NodeParam{12, "10.0.0.9", "Station 2", kUserGroupName, {}};
    return {north, user};
}

// Raw bytes are compared, so the encoding and the line ends count as well as the text.
TEST(NodeListFile, WritesTheBytesStationsHaveAlwaysWritten) {
    EXPECT_EQ(FormatNodeListFile(GoldenGroups()), ReadFileBytes(kGolden / "data.ini"));
}

TEST(NodeListFile, ReadsTheGoldenFileBack) {
    NodeListFile file = ReadNodeListFile(kGolden / "data.ini");
    EXPECT_EQ(DescribeGroups(file.groups), DescribeGroups(GoldenGroups()));
    EXPECT_EQ(file.maxId, 12);
    EXPECT_FALSE(file.damage);
    // DescribeGroups does not show a unit's own group field, so it is checked here.
    EXPECT_EQ(file.groups[1].nodes.at(7).group, kUserGroupName);
}

TEST(NodeListFile, RoundTripKeepsBlanksAndMarkerTextInNames) {
    // The marker text appears as a group name and as a unit name. Both must be taken by their
    // position, after a marker or as the third line of a unit; a search for the marker in every
    // line would start new groups here.
    std::vector<GroupParam> groups{{" [GroupNode] group ", {}}};
    groups[0].nodes[3] = NodeParam{3, " 10.0.0.1 ", "[GroupNode]", " [GroupNode] group ", {}};
    groups[0].nodes[-4] = NodeParam{-4, "", " ", " [GroupNode] group ", {}};
    TempFolder folder;
    WriteFileBytes(folder / "data.ini", FormatNodeListFile(groups));
    NodeListFile file = ReadNodeListFile(folder / "data.ini");
    EXPECT_EQ(DescribeGroups(file.groups), DescribeGroups(groups));
    EXPECT_EQ(file.maxId, 3);
}

struct ReadCase {
    const char* name;
    std::string bytes;
    std::string groups;
    int maxId;
    int damagedLine;  // 0: no damage
};
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class NodeListFileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(NodeListFileRead, ReadsWhatIsSound) {
    const ReadCase& c = GetParam();
    TempFolder folder;
    WriteFileBytes(folder / "data.ini", c.bytes);
    NodeListFile file = ReadNodeListFile(folder / "data.ini");
    EXPECT_EQ(DescribeGroups(file.groups), c.groups);
    EXPECT_EQ(file.maxId, c.maxId);
    EXPECT_EQ(file.damage ? file.damage->line : 0, c.damagedLine);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NodeListFileRead,
    ::testing::Values(
        ReadCase{"EmptyFile", "", "", 0, 0},
        ReadCase{"MarkerIsSearchedForNotCompared", " x [GroupNode] y\r\nA\r\n1\r\nip\r\nn\r\n", "A{1=ip,n}", 1, 0},
        ReadCase{"GroupWithoutUnitsIsKept", "[GroupNode]\r\nA\r\n[GroupNode]\r\nB\r\n2\r\nip\r\nn\r\n",
                 "A{} B{2=ip,n}", 2, 0},
        // A file cut short is read as the stations always read it, and now reported (before, silently).
        ReadCase{"FileEndingAfterAnIdIsDamage", "[GroupNode]\r\nA\r\n5\r\n", "A{5=,}", 5, 3},
        ReadCase{"FileEndingAfterAnAddressIsDamage", "[GroupNode]\r\nA\r\n5\r\nip\r\n", "A{5=ip,}", 5, 4},
        // Before, a blank line at the end was taken for an id that is no number.
        ReadCase{"TrailingBlankLinesAreNoDamage", "[GroupNode]\r\nA\r\n1\r\nip\r\nn\r\n\r\n \t\r\n", "A{1=ip,n}", 1, 0},
        ReadCase{"RepeatedIdInAGroupKeepsTheLaterUnit",
                 "[GroupNode]\r\nA\r\n1\r\nip1\r\nfirst\r\n1\r\nip2\r\nsecond\r\n", "A{1=ip2,second}", 1, 0},
        ReadCase{"RepeatedIdInTwoGroupsKeepsBoth",
                 "[GroupNode]\r\nA\r\n1\r\nip1\r\nn1\r\n[GroupNode]\r\nB\r\n1\r\nip2\r\nn2\r\n",
                 "A{1=ip1,n1} B{1=ip2,n2}", 1, 0},
        ReadCase{"IdIsReadLikeStrtol", "[GroupNode]\r\nA\r\n  +12abc\r\nip\r\nn\r\n", "A{12=ip,n}", 12, 0},
        ReadCase{"NegativeIdsLeaveMaxIdAtZero", "[GroupNode]\r\nA\r\n-3\r\nip\r\nn\r\n", "A{-3=ip,n}", 0, 0},
        ReadCase{"LineFeedOnlyFilesRead", "[GroupNode]\nA\n4\nip\nn\n", "A{4=ip,n}", 4, 0},
        ReadCase{"FirstLineWithoutMarkerIsDamage", "North\r\n1\r\nip\r\nn\r\n", "", 0, 1},
        // Before, a file whose lines a CR alone ends read as one group without a name and no unit.
        ReadCase{"CarriageReturnOnlyIsDamage", "[GroupNode]\rA\r1\rip\rn\r", "", 0, 1},
        ReadCase{"IdThatIsNoNumberSkipsThatUnitOnly",
                 "[GroupNode]\r\nA\r\n1\r\nip1\r\nn1\r\nx7\r\nip2\r\nn2\r\n3\r\nip3\r\nn3\r\n", "A{1=ip1,n1|3=ip3,n3}",
                 3, 6},
        ReadCase{"BlankIdLineIsDamage", "[GroupNode]\r\nA\r\n\r\nip\r\nn\r\n[GroupNode]\r\nB\r\n", "A{} B{}", 0, 3},
        ReadCase{"IdOutOfRangeIsDamage", "[GroupNode]\r\nA\r\n99999999999\r\nip\r\nn\r\n2\r\nip2\r\nn2\r\n",
                 "A{2=ip2,n2}", 2, 3}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(NodeListFile, MissingFileIsAnEmptyListWithoutDamage) {
    TempFolder folder;
    NodeListFile file = ReadNodeListFile(folder / "data.ini");
    EXPECT_TRUE(file.groups.empty());
    // A missing file must stay distinct from an unreadable one: it is an ordinary empty list.
    EXPECT_FALSE(file.damage);
}

// Before, a folder in the file's place read as the missing list of a new station, without a word.
TEST(NodeListFile, AFolderInItsPlaceIsDamage) {
    TempFolder folder;
    // Makes data.ini itself a folder, so the path exists but is no file.
    std::filesystem::create_directories(folder / "data.ini");
    NodeListFile file = ReadNodeListFile(folder / "data.ini");
    EXPECT_TRUE(file.groups.empty());
    ASSERT_TRUE(file.damage);
    EXPECT_EQ(file.damage->what, "это не файл");
}

TEST(NodeListFile, DamageNamesWhatIsWrong) {
    TempFolder folder;
    WriteFileBytes(folder / "data.ini", "[GroupNode]\r\nA\r\n99999999999\r\nip\r\nn\r\nabc\r\nip\r\nn\r\n");
    NodeListFile file = ReadNodeListFile(folder / "data.ini");
    ASSERT_TRUE(file.damage);
    EXPECT_EQ(file.damage->line, 3);  // the first damaged line is reported
    EXPECT_EQ(file.damage->what, "число вне допустимого диапазона");
    // The message for the operator has to carry both the full path and the line number.
    std::string message = DamagedFileMessage(folder / "data.ini", *file.damage);
    EXPECT_NE(message.find((folder / "data.ini").string()), std::string::npos);
    EXPECT_NE(message.find("строка 3"), std::string::npos);
}

}  // namespace
}  // namespace kestal
