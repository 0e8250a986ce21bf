/*
 * Runs NodeList against a temporary station folder and checks both what its getters return and the
 * exact bytes it leaves on disk. The fixture's tests keep one order: write the station's files,
 * build the list, which reads them, then call Discover(), which asks the simulated units for their
 * boards. The plain tests below them start no simulator and never call Discover(), so their
 * boards, if they have any, come from boards.txt. Where a test cares about what outlasts a list,
 * the list sits in a block, because its end is one of the moments after which the files must be
 * right. The prompter is declared before the list and collects the messages that a user would have
 * seen.
 */
#include "network/node_list.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "core/network/describe_groups.h"
#include "core/network/test_station.h"
#include "platform/codepage.h"
#include "support/recording_prompter.h"
#include "support/unitsim_process.h"

namespace kestal {
namespace {

using testing::CrLf;
using testing::DescribeGroups;
using testing::FastSnmp;
using testing::LoopbackAddress;
using testing::ReadFileBytes;
using testing::RecordingPrompter;
using testing::TestStation;
using testing::UnitSimProcess;
using testing::WriteFileBytes;

// Three answering units: 0 with no boards, 1 with a power board in slot 3 (48 V in) and a switch in
// slot 7, 2 with one switch in slot 1.
class NodeListTest : public ::testing::Test {
protected:
    // Nothing is written to the station here: the list reads data.ini in its constructor, so each
    // test has to lay out its own files first.
    void SetUp() override {
        ASSERT_TRUE(sim_.ready()) << sim_.error();
    }

    // Static, because it is called to initialise sim_ while the fixture is still being built. The
    // raw 480 comes back as 48.0 from ReadBoard(), so this parameter is held in tenths.
    static std::string Config() {
        return "[unit " + LoopbackAddress(0) + "]\n" +
               "[unit " + LoopbackAddress(1) + "]\nboard 3 = PSU-48\nparam 3 .3.0 = 480\nboard 7 = ETH-8\n" +
               "[unit " + LoopbackAddress(2) + "]\nboard 1 = ETH-8\n";
    }
    // The units share one port and differ by loopback address, so i picks the unit. The port
    // exists only after sim_ has started.
    std::string Address(int i) const { return LoopbackAddress(i) + ":" + std::to_string(sim_.port()); }

    // Writes data.ini in Windows-1251 from UTF-8 lines.
    void WriteNodeList(std::initializer_list<std::string> lines) { station_.Write("data.ini", Utf8ToCp1251(CrLf(lines))); }

    UnitSimProcess sim_{Config()};
    TestStation station_;
    RecordingPrompter prompter_;
};

// The file gives 5 and 1 in the first group and 3 in the second, so the expected 1, 3, 5 shows
// that the order is by id across groups, not by group or by place in the file.
TEST_F(NodeListTest, BuildsFromTheFilesWithEverySequenceInAscendingId) {
    WriteNodeList({"[GroupNode]", "A", "5", Address(0), "пять", "1", Address(2), "один", "[GroupNode]", "B", "3",
                   Address(1), "три"});
    NodeList list(station_.path(), prompter_, FastSnmp());
    list.Discover();
    EXPECT_TRUE(prompter_.records.empty());
    EXPECT_EQ(list.GetIds(), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(list.GetNames(), (std::vector<std::string>{"один", "три", "пять"}));
    EXPECT_EQ(list.MaxId(), 5);
    EXPECT_EQ(list.FindNode(3)->group, "B");
    // An id without a node gives a null pointer, so callers have to test the result before they
    // use it.
    EXPECT_EQ(list.FindNode(4), nullptr);
    // Boards by slot, as the units reported them.
    EXPECT_EQ(list.FindUnit(3)->boards.size(), 2u);
    EXPECT_TRUE(list.FindUnit(5)->boards.empty());
    // Without a polled-board file every board is polled.
    EXPECT_EQ(list.PolledSlots(3), (std::set<int>{3, 7}));
    EXPECT_TRUE(list.IsPolled(1, 1));
    // Polling every board by default holds for known units only; for an unknown id the answer is
    // false.
    EXPECT_FALSE(list.IsPolled(42, 1));
    EXPECT_EQ(list.BoardName(3, 7), "ETH-8");
    EXPECT_EQ(list.BoardName(-1, 1), "");
    EXPECT_EQ(list.GetBoardTypeBySlot(3, 7).index, 5);
    // A slot without a board, even a negative one, gives a type with an empty name and no
    // parameters, so the caller need not check the slot first.
    EXPECT_EQ(list.GetBoardTypeBySlot(3, -1).name, "");
    EXPECT_EQ(list.GetBoardTypeBySlot(3, 4).params.size(), 0u);
    EXPECT_EQ(list.GetBoardTypeBySlot(3, 3).index, 1);
    EXPECT_EQ(list.GetBoardTypeBySlot(3, 4).name, "");
    // Limits: one (0, 0) pair per parameter; out-of-range changes are ignored.
    EXPECT_EQ(list.GetBounds(3, 3), Limits(5, LimitPair{0, 0}));
    EXPECT_TRUE(list.GetBounds(3, 4).empty());
    // The switch has three parameters, 0 to 2. Index 2 is the last valid one and takes (-5, 5),
    // index 3 is one past the end, and slot 4 holds no board, so only the first of these three
    // calls changes something.
    list.SetBound(3, 7, 2, -5, 5);
    list.SetBound(3, 7, 3, 1, 2);
    list.SetBound(3, 4, 0, 1, 2);
    EXPECT_EQ(list.GetBounds(3, 7), (Limits{{0, 0}, {0, 0}, {-5, 5}}));
    // The databases are in rrd/ of the station folder, one folder per unit name.
    EXPECT_TRUE(std::filesystem::exists(station_.rrd() / "три" / "7.rrd"));
}

// The user group stands between A and C to show that it is found by its name. New ids follow the
// largest one in the whole list: 4 is taken, so the additions get 5 and 6.
TEST_F(NodeListTest, AddNodeUsesTheUserGroupWhereverItStandsAndWritesTheFiles) {
    WriteNodeList({"[GroupNode]", "A", "1", Address(0), "u1", "[GroupNode]", kUserGroupName, "4", Address(2), "u4",
                   "[GroupNode]", "C"});
    NodeList list(station_.path(), prompter_, FastSnmp());
    list.Discover();
    EXPECT_EQ(list.AddNode(Address(1), "новый"), 5);
    // Text that is no valid address is still accepted: the node gets its id and is saved, and
    // simply has no boards.
    EXPECT_EQ(list.AddNode("10.0.0.1abc", "другой"), 6);
    EXPECT_EQ(DescribeGroups(list.Groups()), "A{1=" + Address(0) + ",u1} " + kUserGroupName + "{4=" + Address(2) +
                                               ",u4|5=" + Address(1) + ",новый|6=10.0.0.1abc,другой} C{}");
    EXPECT_EQ(list.Boards(5).size(), 2u);
    EXPECT_EQ(list.PolledSlots(5), (std::set<int>{3, 7}));
    EXPECT_TRUE(std::filesystem::exists(station_.rrd() / "новый" / "3.rrd"));
    // Either a matching name or a matching address is enough; the two need not belong to the same
    // node.
    EXPECT_TRUE(list.Exists("x", "новый"));
    EXPECT_TRUE(list.Exists(Address(1), "x"));
    EXPECT_FALSE(list.Exists("x", "y"));
    // The node list and polled-board files are written at once; the comments file is not.
    EXPECT_EQ(station_.Read("data.ini"),
              Utf8ToCp1251(CrLf({"[GroupNode]", "A", "1", Address(0), "u1", "[GroupNode]", kUserGroupName, "4",
                                 Address(2), "u4", "5", Address(1), "новый", "6", "10.0.0.1abc", "другой", "[GroupNode]",
                                 "C"})));
    // The lines after an id are positions in the unit's board list, counted from 0, not slots.
    // Unit 5 has boards in slots 3 and 7 and gets 0 and 1; units 1 and 6 have no boards and get
    // only their header and id.
    EXPECT_EQ(station_.Read("checked.ini"),
              CrLf({"[Node]", "1", "[Node]", "4", "0", "[Node]", "5", "0", "1", "[Node]", "6"}));
    EXPECT_FALSE(std::filesystem::exists(station_.file("comments.ini")));
}

// Before, the id after 2147483647 overflowed a signed int.
TEST_F(NodeListTest, AddNodeAfterTheLargestIdTakesTheSmallestFreeOne) {
    // One more than 2147483647 does not fit an int, so the search starts from the low end: 0 is
    // taken, which leaves 1 and then 2. The largest id does not change, so the second addition
    // goes the same way.
    WriteNodeList({"[GroupNode]", "A", "0", "bad", "u0", "2147483647", "bad", "last"});
    NodeList list(station_.path(), prompter_, FastSnmp());
    list.Discover();
    EXPECT_EQ(list.AddNode("no address", "first free"), 1);
    EXPECT_EQ(list.AddNode("no address 2", "next free"), 2);
    EXPECT_EQ(list.MaxId(), 2147483647);
}

TEST_F(NodeListTest, AddNodeAppendsTheUserGroupWhenThereIsNone) {
    WriteNodeList({"[GroupNode]", "A", "1", Address(0), "u1"});
    NodeList list(station_.path(), prompter_, FastSnmp());
    list.Discover();
    // The group is created at the end of the list, and the id still counts on from group A: 1 is
    // taken, so the node gets 2.
    list.AddNode(Address(2), "u2");
    EXPECT_EQ(DescribeGroups(list.Groups()),
              "A{1=" + Address(0) + ",u1} " + kUserGroupName + "{2=" + Address(2) + ",u2}");
}

TEST_F(NodeListTest, RemoveNodeDropsAGroupLeftEmptyAndWritesTheFiles) {
    WriteNodeList({"[GroupNode]", "A", "1", Address(0), "u1", "2", Address(1), "u2", "[GroupNode]", "B", "3",
                   Address(2), "u3"});
    NodeList list(station_.path(), prompter_, FastSnmp());
    list.Discover();
    list.SetComment(2, 7, "comment");
    // Unit 3 is the only one in B, so the group goes with it. Removing unit 1 afterwards leaves A
    // in place, since unit 2 is still there.
    list.RemoveNode(3);
    list.RemoveNode(1);
    EXPECT_EQ(DescribeGroups(list.Groups()), "A{2=" + Address(1) + ",u2}");
    EXPECT_EQ(list.UnitIds(), (std::vector<int>{2}));
    // Boards and limits go with the unit, and asking for them later gives empty results instead of
    // an error.
    EXPECT_TRUE(list.Boards(3).empty());
    EXPECT_TRUE(list.GetBounds(3, 1).empty());
    EXPECT_EQ(station_.Read("data.ini"), CrLf({"[GroupNode]", "A", "2", Address(1), "u2"}));
    EXPECT_EQ(station_.Read("checked.ini"), CrLf({"[Node]", "2", "0", "1"}));
    // Comments are stored by position as well, one block per board in slot order. Slot 3 has no
    // comment but still needs its empty block, otherwise the text of slot 7 would be read back as
    // that of slot 3.
    EXPECT_EQ(station_.Read("comments.ini"),
              CrLf({"[NodeList]", "[GroupNode]", "A", "[NodeParam]", "2", "[Comment]", "", "[/Comment]", "[Comment]",
                    "comment", "[/Comment]", "[/NodeParam]", "[/GroupNode]", "[/NodeList]"}));
    // The databases of removed units stay.
    EXPECT_TRUE(std::filesystem::exists(station_.rrd() / "u3" / "1.rrd"));
}

TEST_F(NodeListTest, SideFilesSurviveARebuild) {
    WriteNodeList({"[GroupNode]", "A", "1", Address(1), "u1", "2", Address(2), "u2"});
    {
        NodeList list(station_.path(), prompter_, FastSnmp());
        list.Discover();
        list.SetComment(1, 3, "питание");
        list.SetComment(1, 7, "коммутатор");
        // Slot 5 is empty, so this comment is dropped. Were it kept, it would land between slots 3
        // and 7 and shift the second one in the file.
        list.SetComment(1, 5, "no such board");
        // The given set replaces the earlier one: slot 3 is no longer polled. Slot 7 is the second
        // board, hence the single 1 under this unit in checked.ini.
        list.SetPolled(1, {7});
    }
    NodeList list(station_.path(), prompter_, FastSnmp());
    list.Discover();
    EXPECT_EQ(list.GetComment(1, 3), "питание");
    EXPECT_EQ(list.GetComment(1, 7), "коммутатор");
    EXPECT_EQ(list.GetComment(1, 5), "");
    EXPECT_EQ(list.GetComment(7, 3), "");
    EXPECT_EQ(list.PolledSlots(1), (std::set<int>{7}));
    // Unit 2 was never changed, but its default of polling every board was written out too, so it
    // reads back the same.
    EXPECT_EQ(list.PolledSlots(2), (std::set<int>{1}));
    EXPECT_EQ(station_.Read("checked.ini"), CrLf({"[Node]", "1", "1", "[Node]", "2", "0"}));
}

// Before, a damaged side file was renamed away before its replacement was written: when the write
// failed (a full disk), the file was gone and the next start read no comment at all. And a comment's
// save reported nothing: the file was written only when the list went.
TEST_F(NodeListTest, ADamagedSideFileKeepsItsNameUntilItsReplacementIsWritten) {
    WriteNodeList({"[GroupNode]", "A", "1", Address(1), "u1"});
    // The closing tags are left out, so the file ends in the middle of a comment, and its UTF-8
    // text is not in the encoding the station writes.
    const std::string damaged = CrLf({"[NodeList]", "[GroupNode]", "A", "[NodeParam]", "1", "[Comment]", "питание"});
    station_.Write("comments.ini", damaged);  // UTF-8 and cut short
    NodeList list(station_.path(), prompter_, FastSnmp());
    list.Discover();
    {
        // The data folder takes no new file: the replacement cannot be written.
        const bool frozen = std::system(("chattr +i '" + station_.data().string() + "' 2>/dev/null").c_str()) == 0;
        if (!frozen) GTEST_SKIP() << "the file system cannot make a folder immutable";
        // The failed write has to show in the return value of the very call that caused it.
        const WriteFailures failures = list.SetComment(1, 3, "новое");
        // Cleared before the checks, because the second save further down needs a folder that
        // takes new files.
        std::system(("chattr -i '" + station_.data().string() + "'").c_str());
        EXPECT_GE(failures.count, 1);
        EXPECT_NE(failures.first.find("comments.ini"), std::string::npos) << failures.first;
    }
    // Byte for byte the old content: a failed replacement must neither rename nor shorten the file
    // that is there.
    EXPECT_EQ(station_.Read("comments.ini"), damaged);
    // Written once the folder takes it, with a copy of the damaged file beside it.
    EXPECT_EQ(list.SetComment(1, 3, "новое").count, 0);
    // The copy is of the file as it was found, not of something the list wrote in between.
    EXPECT_EQ(station_.Read("comments.ini.damaged"), damaged);
    EXPECT_NE(Cp1251ToUtf8(station_.Read("comments.ini")).find("новое"), std::string::npos);
}

// Before, a board read that the unit did not answer gave its failure values as readings and kept them
// as the board's last.
TEST_F(NodeListTest, ABoardReadWithoutAnAnswerIsNoneAndKeepsTheLastReadings) {
    WriteNodeList({"[GroupNode]", "A", "1", Address(1), "u1"});
    NodeList list(station_.path(), prompter_, FastSnmp());
    list.Discover();
    // The result has three forms: readings when the unit answered, nullopt when it did not, and an
    // empty list when the slot has no board.
    const std::optional<BoardReadings> read = list.ReadBoard(1, 3);
    ASSERT_TRUE(read);
    ASSERT_FALSE(read->empty());
    EXPECT_EQ(read->front(), 48.0);
    // The unit stays silent on a community it does not know, which stands in for a lost connection
    // without stopping the simulator.
    ASSERT_TRUE(list.SetCommunity(1, "wrong"));
    EXPECT_EQ(list.ReadBoard(1, 3), std::nullopt);
    // A failed read must not touch the stored readings, so the values of the first read are still
    // there.
    EXPECT_EQ(list.LastReadings(1, 3), *read);
    // The community is still wrong here, yet the result is empty and not nullopt: that the slot
    // has no board is known without an answer from the unit.
    EXPECT_EQ(list.ReadBoard(1, 5), BoardReadings{});  // no board there
}

// boards.txt holds pairs of lines, a slot and then its type, so the text below reads as 3 with
// type 1, 7 with type 5 and 9 with type 1.
TEST_F(NodeListTest, FormerBoardsAndTypeLimitsThroughTheList) {
    WriteNodeList({"[GroupNode]", "A", "3", Address(1), "три"});
    // Slot 9 held a power board once; its database is still there.
    WriteFileBytes(station_.rrd() / "три" / "boards.txt", "3\n1\n7\n5\n9\n1\n");
    // An empty file will do for the database of the former board, as its readings are not looked
    // at here.
    WriteFileBytes(station_.rrd() / "три" / "9.rrd", "");
    NodeList list(station_.path(), prompter_, FastSnmp());
    list.Discover();
    // The record names slots 3, 7 and 9, and the unit now reports 3 and 7. The one left over is
    // the former board.
    const BoardList former = list.FormerBoards(3);
    ASSERT_EQ(former.size(), 1u);
    EXPECT_EQ(former[0].slot, 9);
    EXPECT_EQ(former[0].type->index, 1);
    EXPECT_TRUE(list.FormerBoards(42).empty());
    // A type limit reaches the type's own entry and every board of the type, the former one included.
    EXPECT_EQ(list.TypeLimitsOf(1), Limits(5, LimitPair{0, 0}));
    // Type 1 is the power board, so parameter 3 changes for the type and for slot 3. The switch in
    // slot 7 is type 5 and keeps its zeros.
    list.SetTypeLimit(1, 3, 10, 60);
    EXPECT_EQ(list.TypeLimitsOf(1)[3], (LimitPair{10, 60}));
    EXPECT_EQ(list.GetBounds(3, 3)[3], (LimitPair{10, 60}));
    EXPECT_EQ(list.GetBounds(3, 7), Limits(3, LimitPair{0, 0}));
    // A type that is not in the catalogue gives an empty list, not a list of zero pairs.
    EXPECT_TRUE(list.TypeLimitsOf(99).empty());
}

TEST_F(NodeListTest, RepeatedIdInTwoGroupsGivesOneRecordNamedAfterTheFirstGroup) {
    WriteNodeList({"[GroupNode]", "A", "1", Address(1), "first", "3", Address(2), "three", "[GroupNode]", "B", "1",
                   Address(0), "second"});
    NodeList list(station_.path(), prompter_, FastSnmp());
    list.Discover();
    // GetIds() and GetNames() have one element per entry of the node list, so a repeated id shows
    // twice, both times under the first name. UnitIds() has one element per unit.
    EXPECT_EQ(list.GetIds(), (std::vector<int>{1, 1, 3}));
    EXPECT_EQ(list.GetNames(), (std::vector<std::string>{"first", "first", "three"}));
    EXPECT_EQ(list.UnitIds(), (std::vector<int>{1, 3}));
    // The first entry of id 1 is the unit: its name, and its address is the one asked (the later entry's
    // address has a unit without boards); unit 3 keeps its own record.
    EXPECT_EQ(list.Boards(1).size(), 2u);
    EXPECT_EQ(list.Boards(3).size(), 1u);
    // Limits in slot 7 can exist only if unit 1 was built from the first entry's address, as the
    // second address has no boards.
    EXPECT_FALSE(list.GetBounds(1, 7).empty());
    EXPECT_FALSE(list.GetBounds(3, 1).empty());
    EXPECT_TRUE(std::filesystem::exists(station_.rrd() / "first" / "7.rrd"));
    EXPECT_TRUE(std::filesystem::exists(station_.rrd() / "three" / "1.rrd"));
    // A folder named after the later entry would split the readings of one unit over two places.
    EXPECT_FALSE(std::filesystem::exists(station_.rrd() / "second"));
}

TEST_F(NodeListTest, DamagedNodeListFileIsReportedAndKeptBeforeItIsWritten) {
    const std::string damaged = CrLf({"[GroupNode]", "A", "1", Address(0), "u1", "12x4", "ip", "name", "[GroupNode]", "B",
                                      "99999999999", "ip", "name", "3", Address(2), "u3"});
    station_.Write("data.ini", damaged);
    NodeList list(station_.path(), prompter_, FastSnmp());
    list.Discover();
    // One message per file, and it has to name both the file and the line, so that the user can
    // find the damage.
    ASSERT_EQ(prompter_.records.size(), 1u);
    EXPECT_NE(prompter_.records[0].text.find(station_.file("data.ini").string()), std::string::npos);
    // "12x4" reads as 12 by the rules of strtol; the id out of range is the damage.
    EXPECT_NE(prompter_.records[0].text.find("строка 11"), std::string::npos) << prompter_.records[0].text;
    EXPECT_EQ(DescribeGroups(list.Groups()), "A{1=" + Address(0) + ",u1|12=ip,name} B{3=" + Address(2) + ",u3}");
    // Removing a node rewrites data.ini, which drops the unreadable entry for good. The copy
    // therefore has to be made before that write.
    list.RemoveNode(12);
    EXPECT_EQ(ReadFileBytes(station_.file("data.ini.damaged")), damaged);
    EXPECT_EQ(station_.Read("data.ini"),
              CrLf({"[GroupNode]", "A", "1", Address(0), "u1", "[GroupNode]", "B", "3", Address(2), "u3"}));
}

TEST_F(NodeListTest, NodeListFileWithoutMarkerIsNotOverwrittenByAnAdd) {
    const std::string damaged = CrLf({"A", "1", Address(0), "u1"});
    station_.Write("data.ini", damaged);
    NodeList list(station_.path(), prompter_, FastSnmp());
    list.Discover();
    ASSERT_EQ(prompter_.records.size(), 1u);
    EXPECT_NE(prompter_.records[0].text.find("строка 1"), std::string::npos);
    list.AddNode(Address(2), "u2");
    EXPECT_EQ(ReadFileBytes(station_.file("data.ini.damaged")), damaged);
    // The new unit gets id 1, because the entry in the damaged file was never taken in and its id
    // counts as free.
    EXPECT_EQ(station_.Read("data.ini"), Utf8ToCp1251(CrLf({"[GroupNode]", kUserGroupName, "1", Address(2), "u2"})));
}

TEST_F(NodeListTest, TruncatedCommentsFileIsReportedAndKept) {
    WriteNodeList({"[GroupNode]", "A", "1", Address(1), "u1"});
    // The file breaks off inside the first comment. The text read so far is kept and goes to the
    // first board, slot 3; slot 7 has no block and gets an empty comment.
    const std::string truncated = CrLf({"[NodeList]", "[GroupNode]", "A", "[NodeParam]", "1", "[Comment]", "first"});
    station_.Write("comments.ini", truncated);
    {
        NodeList list(station_.path(), prompter_, FastSnmp());
        list.Discover();
        ASSERT_EQ(prompter_.records.size(), 1u);
        EXPECT_NE(prompter_.records[0].text.find(station_.file("comments.ini").string()), std::string::npos);
        EXPECT_EQ(list.GetComment(1, 3), "first");
        EXPECT_EQ(list.GetComment(1, 7), "");
    }
    EXPECT_EQ(ReadFileBytes(station_.file("comments.ini.damaged")), truncated);
    // No comment was set in this test, yet the file is complete again: the list has written it by
    // the time it is gone, with an empty block for slot 7.
    EXPECT_EQ(station_.Read("comments.ini"),
              CrLf({"[NodeList]", "[GroupNode]", "A", "[NodeParam]", "1", "[Comment]", "first", "[/Comment]", "[Comment]",
                    "", "[/Comment]", "[/NodeParam]", "[/GroupNode]", "[/NodeList]"}));
}

TEST_F(NodeListTest, DamagedPolledBoardFileGivesUnitsItLostAllTheirBoards) {
    WriteNodeList({"[GroupNode]", "A", "1", Address(1), "u1", "2", Address(2), "u2", "3", Address(0), "u3"});
    // The fifth line, "#2", is no id, so the file no longer says what was chosen for unit 2.
    // Polling all its boards is the fallback, since leaving them out would stop their readings
    // without notice. Unit 1 keeps its choice: position 1 is slot 7.
    const std::string damaged = CrLf({"[Node]", "1", "1", "[Node]", "#2", "0", "[Node]", "3"});
    station_.Write("checked.ini", damaged);
    {
        NodeList list(station_.path(), prompter_, FastSnmp());
        list.Discover();
        ASSERT_EQ(prompter_.records.size(), 1u);
        EXPECT_NE(prompter_.records[0].text.find("строка 5"), std::string::npos);
        EXPECT_EQ(list.PolledSlots(1), (std::set<int>{7}));
        EXPECT_EQ(list.PolledSlots(2), (std::set<int>{1}));
        // Unit 3 has no boards at all, so its set is empty whichever way the file is read.
        EXPECT_EQ(list.PolledSlots(3), (std::set<int>{}));
    }
    EXPECT_EQ(ReadFileBytes(station_.file("checked.ini.damaged")), damaged);
}

TEST_F(NodeListTest, PolledBoardFileNamingOneUnitLeavesTheOthersUnpolled) {
    WriteNodeList({"[GroupNode]", "A", "1", Address(1), "u1", "5", Address(2), "u5"});
    // This file is intact, so a unit it does not name counts as not polled. Only damage brings
    // back the default of polling everything. Unit 5 is named without positions, which also means
    // no boards.
    station_.Write("checked.ini", CrLf({"[Node]", "5"}));
    NodeList list(station_.path(), prompter_, FastSnmp());
    list.Discover();
    EXPECT_TRUE(prompter_.records.empty());
    EXPECT_TRUE(list.PolledSlots(5).empty());
    EXPECT_TRUE(list.PolledSlots(1).empty());
}

// Before, a limit save reported whatever any earlier write had failed to write.
TEST(NodeListWrites, EachLimitSaveReportsItsOwnFilesOnly) {
    TestStation station;
    // Both units have the same address, which does not matter as neither is asked. Their names
    // differ, and it is the name that picks the folder under rrd.
    station.Write("data.ini", CrLf({"[GroupNode]", "A", "1", "127.0.0.1:9", "a", "2", "127.0.0.1:9", "b"}));
    WriteFileBytes(station.rrd() / "a" / "boards.txt", "3\n1\n");
    // Unit a has type 1 in slot 3 and unit b has type 1 in slot 1, so each limit file has a
    // different name and the messages can be told apart.
    WriteFileBytes(station.rrd() / "b" / "boards.txt", "1\n1\n");
    RecordingPrompter prompter;
    NodeList list(station.path(), prompter, FastSnmp());  // asks no unit: the boards are known from the files
    std::filesystem::create_directories(station.rrd() / "b" / "1.txt");  // a folder in the way of b's limits
    // A file cannot be renamed over a folder, so this save fails for every user, root included,
    // with no change to file modes.
    const WriteFailures refused = list.SetBound(2, 1, 0, 1, 2);
    EXPECT_EQ(refused.count, 1);
    EXPECT_NE(refused.first.find((station.rrd() / "b" / "1.txt").string()), std::string::npos) << refused.first;
    // The failure for unit b is still unresolved on disk, but this save wrote only the file of
    // unit a and has to report zero.
    EXPECT_EQ(list.SetBound(1, 3, 0, 1, 2).count, 0);
    // After the first line come the five pairs of the power board, lower limit first: 1 and 2 for
    // parameter 0, then four pairs of zeros.
    EXPECT_EQ(ReadFileBytes(station.rrd() / "a" / "3.txt"), "1\n1\n2\n0\n0\n0\n0\n0\n0\n0\n0\n");
    EXPECT_EQ(list.SetTypeLimit(5, 0, 1, 2).count, 0);  // no board of the type: nothing to write but its own file
}

// Before, the temporary files of writes killed before their rename stayed in the station's folders for
// good. Opening the station to write removes those of its own files, and nothing else.
TEST(NodeListOpening, RemovesTheTemporaryFilesOfUnfinishedWrites) {
    namespace fs = std::filesystem;
    TestStation station;
    station.Write("data.ini", CrLf({"[GroupNode]", "A", "1", "127.0.0.1:9", "u"}));
    const fs::path data = station.data();
    const fs::path unit = station.rrd() / "u";
    const fs::path gone = station.rrd() / "прежний";  // the folder of a unit no longer in the list
    // Two name forms are removed: .kestal- with six letters or digits, and a dot, the name of one
    // of the station's files, another dot and six letters or digits. Which file names count
    // depends on the folder: the settings files in data, numbered ones in rrd, boards.txt and
    // numbered limit files in a unit's folder.
    const std::vector<fs::path> stale = {
        data / ".kestal-Ab3dE9", data / ".data.ini.AbC123", data / ".comments.ini.zzzzzz", data / ".checked.ini.0a0A0a",
        data / ".config.ini.QWERTY", data / ".communities.ini.123456", data / ".timer.txt.q1w2e3",
        data / ".station.ini.000000", station.rrd() / ".kestal-000000", station.rrd() / ".1.png.abcdef",
        station.rrd() / ".3.txt.ABCDEF", unit / ".kestal-zZ9yY8", unit / ".boards.txt.123456", unit / ".5.txt.a1b2c3",
        gone / ".7.txt.x1y2z3"};
    // Each name misses the rule by one detail, such as its length, a sign in the random part, the
    // leading dot, the folder or the file's own name. Loosening the match would delete files that
    // belong to someone else.
    const std::vector<fs::path> others = {
        data / ".notes.txt.abcdef",   // not a file of the station
        data / ".data.ini.abcde",     // the random part is six letters or digits
        data / ".data.ini.abc-ef", data / ".kestal-abcdefg", data / ".kestal-abc", data / "kestal-abcdef",
        data / "data.ini.AbC123", data / ".boards.txt.123456",  // another folder's file
        station.rrd() / ".data.ini.abcdef", unit / ".5.rrd.abcdef", unit / ".x.txt.abcdef", unit / "5.txt"};
    for (const auto* files : {&stale, &others})
        for (const fs::path& file : *files) WriteFileBytes(file, "x");
    // The name fits the pattern exactly, but it is a folder, and only files are removed.
    fs::create_directories(data / ".kestal-f0lder");
    // A write at work holds its temporary file locked.
    const fs::path atWork = unit / ".kestal-w0rk1n";
    WriteFileBytes(atWork, "x");
    // flock() locks belong to the open file, not to the process. A list in this same process that
    // opens the file again therefore meets the lock just as another program would.
    const int held = ::open(atWork.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    RecordingPrompter prompter;
    { NodeList looking(station.path(), prompter, FastSnmp(), NodeList::Access::ReadOnly); }
    for (const fs::path& file : stale) EXPECT_TRUE(fs::exists(file)) << file << ": a list that only looks writes nothing";
    { NodeList list(station.path(), prompter, FastSnmp()); }
    // This includes the file in the folder of a unit that is no longer listed, so the search has
    // to go through the folders under rrd and not through the node list.
    for (const fs::path& file : stale) EXPECT_FALSE(fs::exists(file)) << file;
    for (const fs::path& file : others) EXPECT_TRUE(fs::exists(file)) << file;
    EXPECT_TRUE(fs::is_directory(data / ".kestal-f0lder"));
    EXPECT_TRUE(fs::exists(atWork));
    ::close(held);
}

TEST(NodeListWithoutCatalogue, StaysEmptyAndWritesNoFileItDidNotRead) {
    TestStation station;
    // Without the catalogue no board can be given its type, so the list reads nothing else either.
    std::filesystem::remove(station.file("boards.json"));
    const std::string nodes = CrLf({"[GroupNode]", "A", "1", "127.0.0.1:9", "u1"});
    const std::string comments = CrLf({"[NodeList]", "[GroupNode]", "A", "[NodeParam]", "1", "[Comment]", "c", "[/Comment]",
                                       "[/NodeParam]", "[/GroupNode]", "[/NodeList]"});
    const std::string checked = CrLf({"[Node]", "1", "0"});
    station.Write("data.ini", nodes);
    station.Write("comments.ini", comments);
    station.Write("checked.ini", checked);
    // A folder that does not exist would normally bring a warning and the removal of this setting.
    // The single message expected below shows that the check is not reached.
    station.Write("config.ini", "/nowhere");
    RecordingPrompter prompter;
    {
        NodeList list(station.path(), prompter, FastSnmp());
        EXPECT_FALSE(list.CatalogueLoaded());
        EXPECT_TRUE(list.Groups().empty());
        EXPECT_TRUE(list.GetIds().empty());
        // Polling an empty list is allowed and gives no readings.
        EXPECT_TRUE(list.Poll().readings.empty());
        ASSERT_EQ(prompter.records.size(), 1u);
        EXPECT_EQ(prompter.records[0].text, board_type::kCatalogueMissingText);
        EXPECT_EQ(prompter.records[0].caption, kCaptionMessage);
    }
    // Checked after the list is gone, because a list that saved its empty state at its end would
    // wipe out every one of these files.
    EXPECT_EQ(station.Read("data.ini"), nodes);
    EXPECT_EQ(station.Read("comments.ini"), comments);
    EXPECT_EQ(station.Read("checked.ini"), checked);
    EXPECT_EQ(station.Read("config.ini"), "/nowhere");  // not even looked at
    EXPECT_FALSE(std::filesystem::exists(station.rrd()));
}

TEST(NodeListDatabaseFolder, GoneFolderIsReportedAndItsSettingDeleted) {
    TestStation station;
    // The folder is named here but never created.
    station.Write("config.ini", (station.path() / "gone").string());
    RecordingPrompter prompter;
    NodeList list(station.path(), prompter, FastSnmp());
    ASSERT_EQ(prompter.records.size(), 1u);
    EXPECT_EQ(prompter.records[0].text,
              "Папка по указанному пути больше не существует! Будет использоваться корневая папка программы.");
    EXPECT_EQ(prompter.records[0].caption, kCaptionWarning);
    EXPECT_EQ(list.WorkingFolder(), station.path());
    // With the setting deleted the next start uses the station folder straight away and does not
    // repeat the warning.
    EXPECT_FALSE(std::filesystem::exists(station.file("config.ini")));
    EXPECT_TRUE(std::filesystem::is_directory(station.rrd()));
}

TEST(NodeListDatabaseFolder, FolderWithoutRrdIsNotUsed) {
    TestStation station;
    // The folder itself exists but has no rrd inside, and that alone is enough to turn it down.
    std::filesystem::create_directories(station.path() / "db");
    station.Write("config.ini", (station.path() / "db").string() + "\r\nsecond line");
    RecordingPrompter prompter;
    NodeList list(station.path(), prompter, FastSnmp());
    EXPECT_EQ(prompter.records.size(), 1u);
    EXPECT_EQ(list.WorkingFolder(), station.path());
}

TEST(NodeListDatabaseFolder, OnlyTheDatabasesMoveAndTheSettingIsWrittenToTheStation) {
    TestStation station;
    const std::filesystem::path db = station.path() / "база";
    // WriteDbFolder() only stores the setting and moves nothing, so the rrd folder has to be made
    // by hand for the next start to accept the place.
    std::filesystem::create_directories(db / "rrd");
    RecordingPrompter prompter;
    {
        NodeList list(station.path(), prompter, FastSnmp());
        EXPECT_TRUE(list.WriteDbFolder(db.string()));
        // These characters have no place in Windows-1251, so the path cannot be stored. The call
        // returns false and the setting written before it stays.
        EXPECT_FALSE(list.WriteDbFolder("/srv/数据"));
    }
    EXPECT_EQ(station.Read("config.ini"), Utf8ToCp1251(db.string()));
    NodeList list(station.path(), prompter, FastSnmp());
    EXPECT_TRUE(prompter.records.empty());
    EXPECT_EQ(list.WorkingFolder(), db);
    EXPECT_EQ(list.RrdFolder(), db / "rrd");
    // Only the databases follow the setting. The node list, comments and other settings stay in
    // the station's own data folder.
    EXPECT_TRUE(std::filesystem::exists(station.file("comments.ini")));
    EXPECT_FALSE(std::filesystem::exists(db / "data"));
}

TEST(NodeListImport, BrokenMapKeepsTheListAndNamesTheLine) {
    TestStation station;
    station.Write("data.ini", CrLf({"[GroupNode]", "A"}));
    WriteFileBytes(station.path() / "map.ini", CrLf({"[Common]", "[AreaNodes]", "[GroupNodes]", "Name[0]=G", "[DevNodes]",
                                                      "IP[0]=10.0.0.1", "Name[0]=A"}));
    RecordingPrompter prompter;
    NodeList list(station.path(), prompter, FastSnmp());
    EXPECT_FALSE(list.ImportMap(station.path() / "map.ini"));
    // The group is still there, so the map is read in full before the list is changed.
    EXPECT_EQ(DescribeGroups(list.Groups()), "A{}");
    ASSERT_EQ(prompter.records.size(), 1u);
    EXPECT_NE(prompter.records[0].text.find("строки 6"), std::string::npos) << prompter.records[0].text;
}

TEST(NodeListImport, ReplacesTheGroupsAndDropsEmptyOnesWithOneMessage) {
    TestStation station;
    station.Write("data.ini", CrLf({"[GroupNode]", "A", "7", "no address", "old"}));
    WriteFileBytes(station.path() / "map.ini",
                   CrLf({"[Common]", "encode=utf8", "[GroupNodes]", "Name[0]=Север", "Name[1]=Пусто", "Name[2]=Тоже", "[DevNodes]",
                         "IP[0]=10.0.0.1", "Name[0]=Узел", "a", "b", "Kind[0]=1", "Parent[0]=Север"}));
    // Id 7 belongs to the list that is about to be replaced, so this choice must not carry over to
    // the imported units.
    station.Write("checked.ini", CrLf({"[Node]", "7", "0"}));
    RecordingPrompter prompter;
    {
        NodeList list(station.path(), prompter, FastSnmp());
        ASSERT_TRUE(list.ImportMap(station.path() / "map.ini"));
        // Imported ids start again at 0 and do not follow the old 7. Two of the three groups have
        // no device and are dropped together, with one message for both.
        EXPECT_EQ(DescribeGroups(list.Groups()), "Север{0=10.0.0.1,Узел}");
        EXPECT_EQ(list.MaxId(), 0);
        ASSERT_EQ(prompter.records.size(), 1u);
        EXPECT_EQ(prompter.records[0].text,
                  "Одна или несколько групп на карте сети не содержит блоков ТКЛ! Такие группы не были сохранены в программу.");
        // The node list file is written at once.
        EXPECT_EQ(station.Read("data.ini"), Utf8ToCp1251(CrLf({"[GroupNode]", "Север", "0", "10.0.0.1", "Узел"})));
    }
    // The polled-board file goes with the list, so that the next list polls every board.
    EXPECT_FALSE(std::filesystem::exists(station.file("checked.ini")));
}

}  // namespace
}  // namespace kestal
