/*
 * Pins down three text files: the board comments, the checked boards and the database folder. The
 * golden tests compare formatted text byte for byte with a stored file, then read that same file
 * back. The table tests put raw bytes into a temporary folder, run the reader on them and compare
 * both what arrived in memory and the line where damage was reported. Comments are read into
 * groups that already exist, so each such test builds its groups first, while the other two
 * readers return their result.
 */
#include "network/side_files.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace kestal {
namespace {

using testing::ReadFileBytes;
using testing::TempFolder;
using testing::WriteFileBytes;

const std::filesystem::path kGolden = std::filesystem::path(KESTAL_SOURCE_DIR) / "tests/core/network/golden";

// The golden list: an empty group, then a group with unit 7 (two boards, one comment) and unit 12
// (no boards).
std::vector<GroupParam> GoldenGroups(bool withComments) {
    GroupParam north{"Север", {}};
    GroupParam user{kUserGroupName, {}};
    user.nodes[7] = NodeParam{7, "10.0.0.5", "Станция 1", kUserGroupName, {"", ""}};
    if (withComments) user.nodes[7].comments[0] = "плата питания";
    user.nodes[12] = NodeParam{12, "10.0.0.9", "Station 2", kUserGroupName, {}};
    return {north, user};
}

// Comments of all units, "id:c1/c2 id:..." in group order.
std::string DescribeComments(const std::vector<GroupParam>& groups) {
    // An empty comment still leaves its slash, so "1:a//" means three slots with only the first
    // filled. A unit with an empty list gives just "12: ".
    std::string text;
    for (const GroupParam& group : groups) {
        for (const auto& [id, node] : group.nodes) {
            text += std::to_string(id) + ":";
            for (size_t i = 0; i < node.comments.size(); ++i) text += (i ? "/" : "") + node.comments[i];
            text += " ";
        }
    }
    return text;
}

TEST(CommentsFile, WritesTheBytesStationsHaveAlwaysWritten) {
    EXPECT_EQ(FormatCommentsFile(GoldenGroups(true)), ReadFileBytes(kGolden / "comments.ini"));
}

TEST(CommentsFile, ReadingTheGoldenFileGivesTheSameComments) {
    // The read fills in units that are already there, so it starts from the same groups with the
    // one comment left blank.
    std::vector<GroupParam> groups = GoldenGroups(false);
    EXPECT_FALSE(ReadCommentsFile(kGolden / "comments.ini", groups));
    EXPECT_EQ(DescribeComments(groups), DescribeComments(GoldenGroups(true)));
}

struct CommentsCase {
    const char* name;
    std::string bytes;
    std::string comments;  // DescribeComments after reading into A{1: 3 boards} B{2: 1 board}
    int damagedLine;       // 0: no damage
};
// gtest finds this by argument type, so it must stay in the namespace of the struct. It makes a
// failure show the case name instead of a dump of the object.
void PrintTo(const CommentsCase& c, std::ostream* out) { *out << c.name; }

class CommentsFileRead : public ::testing::TestWithParam<CommentsCase> {};

TEST_P(CommentsFileRead, TakesWhatTheLayoutAllows) {
    const CommentsCase& c = GetParam();
    std::vector<GroupParam> groups{{"A", {}}, {"B", {}}};
    // Three empty strings are three comment slots; the reader fills them by position and, in this
    // table, never goes past the third.
    groups[0].nodes[1] = NodeParam{1, "ip1", "one", "A", {"", "", ""}};
    // The slot starts as "old" so that a case can tell a comment left alone from one overwritten
    // with an empty text.
    groups[1].nodes[2] = NodeParam{2, "ip2", "two", "B", {"old"}};
    TempFolder folder;
    WriteFileBytes(folder / "comments.ini", c.bytes);
    std::optional<FileDamage> damage = ReadCommentsFile(folder / "comments.ini", groups);
    EXPECT_EQ(DescribeComments(groups), c.comments);
    // Lines are counted from 1, which leaves 0 free to mean that no damage was reported.
    EXPECT_EQ(damage ? damage->line : 0, c.damagedLine);
}

std::string Unit(int id, std::vector<std::string> comments) {
    std::string text = "[NodeParam]\r\n" + std::to_string(id) + "\r\n";
    for (const std::string& comment : comments) text += "[Comment]\r\n" + comment + "\r\n[/Comment]\r\n";
    return text + "[/NodeParam]\r\n";
}
std::string Group(const std::string& name, const std::string& units) {
    return "[GroupNode]\r\n" + name + "\r\n" + units + "[/GroupNode]\r\n";
}
std::string List(const std::string& groups) { return "[NodeList]\r\n" + groups + "[/NodeList]\r\n"; }

INSTANTIATE_TEST_SUITE_P(
    Cases, CommentsFileRead,
    ::testing::Values(
        CommentsCase{"Both", List(Group("A", Unit(1, {"a", "b", "c"})) + Group("B", Unit(2, {"x"}))),
                     "1:a/b/c 2:x ", 0},
        CommentsCase{"SurplusCommentsAreDropped", List(Group("A", Unit(1, {"a", "b", "c", "d", "e"}))),
                     "1:a/b/c 2:old ", 16},  // before, dropped without a word
        CommentsCase{"SurplusEmptyCommentsAreNoLoss", List(Group("A", Unit(1, {"a", "b", "c", ""}))), "1:a/b/c 2:old ", 0},
        CommentsCase{"MissingCommentsStayAsTheyAre", List(Group("A", Unit(1, {"a"}))), "1:a// 2:old ", 0},
        CommentsCase{"UnknownGroupEndsTheReading",
                     List(Group("A", Unit(1, {"a"})) + Group("C", Unit(2, {"x"})) + Group("B", Unit(2, {"y"}))),
                     "1:a// 2:old ", 12},  // the comments after it would be lost: damage
        CommentsCase{"UnknownGroupWithoutCommentsIsNoLoss",
                     List(Group("A", Unit(1, {"a"})) + Group("C", Unit(2, {""}))), "1:a// 2:old ", 0},
        CommentsCase{"UnitInAnotherGroupLosesItsComments", List(Group("B", Unit(1, {"a"}))), "1:// 2:old ", 5},
        CommentsCase{"EmptyFileIsNoDamage", "", "1:// 2:old ", 0},
        CommentsCase{"FirstLineOtherThanTheFrameIsDamage", Group("A", Unit(1, {"a"})), "1:// 2:old ", 1},
        CommentsCase{"MarkerOutOfPlaceIsDamage", "[NodeList]\r\n[Group]\r\nA\r\n", "1:// 2:old ", 2},
        CommentsCase{"IdThatIsNoNumberIsDamage", "[NodeList]\r\n[GroupNode]\r\nA\r\n[NodeParam]\r\none\r\n",
                     "1:// 2:old ", 5},
        CommentsCase{"TruncatedFileKeepsWhatWasReadAndIsDamage",
                     "[NodeList]\r\n[GroupNode]\r\nA\r\n[NodeParam]\r\n1\r\n[Comment]\r\na\r\n[/Comment]\r\n"
                     "[Comment]\r\nb",
                     "1:a/b/ 2:old ", 10},
        CommentsCase{"FileWithoutClosingFrameIsDamage", "[NodeList]\r\n" + Group("A", Unit(1, {"a"})),
                     "1:a// 2:old ", 10}),
    [](const ::testing::TestParamInfo<CommentsCase>& info) { return std::string(info.param.name); });

TEST(CommentsFile, UnitWithNoBoardKnownKeepsAllItsComments) {
    // A unit that did not answer at start has an empty comment list; its comments must survive the
    // next save rather than be cut to nothing.
    std::vector<GroupParam> groups{{"A", {}}};
    // With no slots to fill, the list grows to hold both comments. This is the opposite of a unit
    // with known boards, where the surplus is dropped and reported.
    groups[0].nodes[1] = NodeParam{1, "ip1", "one", "A", {}};
    TempFolder folder;
    WriteFileBytes(folder / "comments.ini", List(Group("A", Unit(1, {"a", "b"}))));
    EXPECT_FALSE(ReadCommentsFile(folder / "comments.ini", groups));
    EXPECT_EQ(DescribeComments(groups), "1:a/b ");
}

TEST(CommentsFile, LineBreakInACommentDoesNotBreakTheFile) {
    std::vector<GroupParam> groups = GoldenGroups(true);
    // The format gives a comment one line, so a raw break would make "lines" look like a marker
    // out of place.
    groups[1].nodes[7].comments[1] = "two\r\nlines";
    TempFolder folder;
    WriteFileBytes(folder / "comments.ini", FormatCommentsFile(groups));
    std::vector<GroupParam> back = GoldenGroups(false);
    EXPECT_FALSE(ReadCommentsFile(folder / "comments.ini", back));
    // CR and LF each turn into one blank, hence two blanks between the words.
    EXPECT_EQ(back[1].nodes[7].comments[1], "two  lines");
}

TEST(CheckedFile, WritesTheBytesStationsHaveAlwaysWrittenAndReadsThemBack) {
    // Unit 12 has no positions, yet its entry has to come back from the file as well.
    CheckedBoards checked{{12, {}}, {7, {0, 2}}};
    EXPECT_EQ(FormatCheckedFile(checked), ReadFileBytes(kGolden / "checked.ini"));
    CheckedFile file = ReadCheckedFile(kGolden / "checked.ini");
    EXPECT_TRUE(file.present);
    EXPECT_EQ(file.entries, checked);
    EXPECT_FALSE(file.damage);
}

struct CheckedCase {
    const char* name;
    std::string bytes;
    // False for a file without content, true as soon as it has a line, even if no entry could be
    // read from it.
    bool present;
    CheckedBoards entries;
    int damagedLine;
};
void PrintTo(const CheckedCase& c, std::ostream* out) { *out << c.name; }

class CheckedFileRead : public ::testing::TestWithParam<CheckedCase> {};

TEST_P(CheckedFileRead, ReadsEntries) {
    const CheckedCase& c = GetParam();
    TempFolder folder;
    WriteFileBytes(folder / "checked.ini", c.bytes);
    CheckedFile file = ReadCheckedFile(folder / "checked.ini");
    EXPECT_EQ(file.present, c.present);
    EXPECT_EQ(file.entries, c.entries);
    EXPECT_EQ(file.damage ? file.damage->line : 0, c.damagedLine);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckedFileRead,
    ::testing::Values(
        CheckedCase{"EmptyFileIsLikeNoFile", "", false, {}, 0},
        CheckedCase{"OneBlockWithoutPositions", "[Node]\r\n5\r\n", true, {{5, {}}}, 0},
        CheckedCase{"FirstMarkerIsNotTested", "anything\r\n5\r\n1\r\n", true, {{5, {1}}}, 0},
        CheckedCase{"RepeatedIdReplacesTheEarlierEntry", "[Node]\r\n5\r\n0\r\n1\r\n[Node]\r\n5\r\n2\r\n", true,
                    {{5, {2}}}, 0},
        CheckedCase{"NumbersAreReadLikeStrtol", "[Node]\r\n 5x\r\n-1\r\n 3 \r\n", true, {{5, {-1, 3}}}, 0},
        CheckedCase{"DamagedPositionIsSkipped", "[Node]\r\n5\r\n0\r\nx\r\n2\r\n[Node]\r\n6\r\n1\r\n", true,
                    {{5, {0, 2}}, {6, {1}}}, 4},
        CheckedCase{"BlockWithDamagedIdIsSkipped", "[Node]\r\n5\r\n0\r\n[Node]\r\n\r\n1\r\n[Node]\r\n7\r\n3\r\n",
                    true, {{5, {0}}, {7, {3}}}, 5},
        CheckedCase{"MarkerAsLastLineIsDamage", "[Node]\r\n5\r\n0\r\n[Node]\r\n", true, {{5, {0}}}, 4},
        CheckedCase{"OnlyTheFirstMarkerIsDamage", "[Node]\r\n", true, {}, 1}),
    [](const ::testing::TestParamInfo<CheckedCase>& info) { return std::string(info.param.name); });

TEST(DbFolderFile, OnlyTheFirstLineCounts) {
    TempFolder folder;
    WriteFileBytes(folder / "config.ini", "/srv/\xc1\xc4\r\nsecond\r\n");  // "/srv/БД" in Windows-1251
    EXPECT_EQ(ReadDbFolderFile(folder / "config.ini"), "/srv/БД");
    // A missing file gives an empty path rather than an error.
    EXPECT_EQ(ReadDbFolderFile(folder / "missing.ini"), "");
}

TEST(DbFolderFile, WritesThePathWithoutLineEnd) {
    EXPECT_EQ(FormatDbFolderFile("/srv/БД"), std::optional<std::string>("/srv/\xc1\xc4"));
    // A path Windows-1251 cannot hold would come back as another folder.
    EXPECT_EQ(FormatDbFolderFile("/srv/数据"), std::nullopt);
}

}  // namespace
}  // namespace kestal
