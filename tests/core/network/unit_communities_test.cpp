// Each unit's own community, kept in data/communities.ini across node lists and restarts.
#include "network/unit_communities.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/network/test_station.h"
#include "network/node_list.h"
#include "platform/codepage.h"
#include "support/log_capture.h"
#include "support/recording_prompter.h"
#include "support/unitsim_process.h"

namespace kestal {
namespace {

using testing::CrLf;
using testing::FastSnmp;
using testing::LogCapture;
using testing::LoopbackAddress;
using testing::RecordingPrompter;
using testing::TestStation;
using testing::UnitSimProcess;

// The reader keeps good lines on both sides of a bad one and remembers where the first bad one
// was. The formatter and the check for storable texts have to agree with it, so they are tested
// here too.
TEST(CommunitiesFile, ReadsEveryGoodLineAndNamesTheFirstBadOne) {
    struct Case {
        std::string text;
        UnitCommunities entries;
        int damagedLine;  // 0: none
    };
    // A line is split at its first "=", and the rest is kept as it is: "12=a=b c " gives unit 12
    // the community "a=b c " with the blank at its end. The id must be a number throughout, so
    // "12x" is damage, and so is an empty community. A repeated id is not damage; the later line
    // wins.
    const std::vector<Case> cases{
        {"", {}, 0},
        {"# own communities\n\n3=secret\n12=a=b c \n", {{3, "secret"}, {12, "a=b c "}}, 0},
        {"; x\r\n7=crlf\r\n", {{7, "crlf"}}, 0},
        {"3=one\nx=two\n4=four\n", {{3, "one"}, {4, "four"}}, 2},
        {"3\n4=four\n", {{4, "four"}}, 1},
        {"3=\n", {}, 1},
        {"12x=no\n", {}, 1},
        {"3=first\n3=second\n", {{3, "second"}}, 0},
    };
    for (const Case& c : cases) {
        TestStation station;
        station.Write("communities.ini", c.text);
        const CommunitiesFile file = ReadCommunitiesFile(station.file("communities.ini"));
        EXPECT_EQ(file.entries, c.entries) << c.text;
        EXPECT_EQ(file.damage ? file.damage->line : 0, c.damagedLine) << c.text;
    }
    // The entries are given with 12 first and written with 3 first, in order of id.
    EXPECT_EQ(FormatCommunitiesFile({{12, "a=b c "}, {3, "secret"}}), "3=secret\n12=a=b c \n");
    EXPECT_TRUE(StorableCommunity("with blanks = fine"));
    // The length 3 is needed for the last text: without it the string would end at the zero byte
    // and be just "a".
    for (const std::string& bad : {std::string(), std::string("a\nb"), std::string("a\rb"), std::string("a\0b", 3)})
        EXPECT_FALSE(StorableCommunity(bad));
}

// Unit 1 answers only its own community; unit 2 the station's default ("public").
class UnitCommunityTest : public ::testing::Test {
protected:
    // The simulator is checked here and not in a constructor, because ASSERT macros return from
    // the function, and a fatal failure in SetUp keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(sim_.ready()) << sim_.error();
        station_.Write("data.ini", Utf8ToCp1251(CrLf({"[GroupNode]", "A", "1", Address(0), "свой", "2", Address(1),
                                                      "общий"})));
    }
    std::string Address(int i) const { return LoopbackAddress(i) + ":" + std::to_string(sim_.port()); }
    // Gives the permission bits without the file type, or 0 when the file cannot be found.
    mode_t FileMode() const {
        struct stat info {};
        if (::stat(station_.file("communities.ini").c_str(), &info) != 0) return 0;
        return info.st_mode & 07777;
    }

    UnitSimProcess sim_{"[unit " + LoopbackAddress(0) + "]\ncommunity = \"s3cr;t=x\"\nboard 3 = PSU-48\n" +
                        "[unit " + LoopbackAddress(1) + "]\nboard 1 = ETH-8\n"};
    TestStation station_;
    RecordingPrompter prompter_;
};

TEST_F(UnitCommunityTest, SavedCommunitySurvivesANewListInAFileOnlyItsOwnerReads) {
    // Has to exist before the first list, so that the check at the end covers the messages of both
    // lists.
    LogCapture log;
    {
        NodeList list(station_.path(), prompter_, FastSnmp());
        list.Discover();
        // Unit 1 was asked with "public" and did not answer, so neither its model nor its boards
        // are known.
        EXPECT_TRUE(list.ModelUnknown(1));
        EXPECT_TRUE(list.Boards(1).empty());
        ASSERT_TRUE(list.SetCommunity(1, "s3cr;t=x"));
        // The file is written by SetCommunity itself; nothing waits for the list to be closed.
        EXPECT_EQ(station_.Read("communities.ini"), "1=s3cr;t=x\n");
        EXPECT_EQ(FileMode(), 0600u);
        // The default is no entry of its own; an unknown unit or a community the file cannot hold is refused.
        EXPECT_TRUE(list.SetCommunity(2, "public"));
        EXPECT_FALSE(list.SetCommunity(9, "other"));
        EXPECT_FALSE(list.SetCommunity(2, "two\nlines"));
        EXPECT_EQ(list.Community(2), "public");
        // Neither the default nor the two refused calls changed the file.
        EXPECT_EQ(station_.Read("communities.ini"), "1=s3cr;t=x\n");
    }
    {
        // Before the fix the new list asked every unit with the default again: unit 1 had no boards.
        NodeList list(station_.path(), prompter_, FastSnmp());
        // The community is there before Discover, so the very first request to unit 1 already uses
        // it.
        EXPECT_EQ(list.Community(1), "s3cr;t=x");
        list.Discover();
        EXPECT_FALSE(list.ModelUnknown(1));
        ASSERT_EQ(list.Boards(1).size(), 1u);
        EXPECT_EQ(list.Boards(1)[0].slot, 3);
        EXPECT_EQ(list.Community(2), "public");
        // Back to the default: the entry goes.
        ASSERT_TRUE(list.SetCommunity(1, "public"));
        // Removing the last entry leaves an empty file in place, still with its owner-only mode.
        EXPECT_EQ(station_.Read("communities.ini"), "");
        EXPECT_EQ(FileMode(), 0600u);
    }
    EXPECT_TRUE(prompter_.records.empty());
    // A community works as a password, so not even a part of it may reach the log.
    for (const std::string& line : log.Messages()) EXPECT_EQ(line.find("s3cr"), std::string::npos) << line;
}

TEST_F(UnitCommunityTest, DeletedUnitLosesItsEntry) {
    NodeList list(station_.path(), prompter_, FastSnmp());
    ASSERT_TRUE(list.SetCommunity(1, "s3cr;t=x"));
    ASSERT_TRUE(list.SetCommunity(2, "two"));
    list.RemoveNode(1);
    // The file is rewritten on removal, and the entry of unit 2 stays.
    EXPECT_EQ(station_.Read("communities.ini"), "2=two\n");
}

TEST_F(UnitCommunityTest, DamagedFileIsNamedByItsLineNeverByItsContentAndKeptAside) {
    LogCapture log;
    // The second line has no "=", so it is the damaged one, while the line before it still counts.
    station_.Write("communities.ini", "1=s3cr;t=x\nsecret-without-id\n");
    NodeList list(station_.path(), prompter_, FastSnmp());
    EXPECT_EQ(list.Community(1), "s3cr;t=x");
    // The message comes once, while the list is being built.
    ASSERT_EQ(prompter_.records.size(), 1u);
    EXPECT_NE(prompter_.records[0].text.find("communities.ini"), std::string::npos);
    // The line number is what leads the user to the damage, as the text of the line must not be
    // shown.
    EXPECT_NE(prompter_.records[0].text.find("2"), std::string::npos);
    EXPECT_EQ(prompter_.records[0].text.find("secret"), std::string::npos);
    for (const std::string& line : log.Messages()) EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    ASSERT_TRUE(list.SetCommunity(2, "two"));
    // The first save after the damage writes good entries only, so the old bytes have to be put
    // aside or the unreadable line would be lost.
    EXPECT_EQ(station_.Read("communities.ini"), "1=s3cr;t=x\n2=two\n");
    EXPECT_EQ(testing::ReadFileBytes(station_.file("communities.ini.damaged")), "1=s3cr;t=x\nsecret-without-id\n");
}

TEST_F(UnitCommunityTest, ReadOnlyListAsksWithTheKeptCommunityAndWritesNothing) {
    station_.Write("communities.ini", "1=s3cr;t=x\n");
    NodeList list(station_.path(), prompter_, FastSnmp(), NodeList::Access::ReadOnly);
    list.Discover();
    EXPECT_EQ(list.Boards(1).size(), 1u);
    // A read-only list uses the stored community for its requests but refuses to change it.
    EXPECT_FALSE(list.SetCommunity(1, "other"));
    EXPECT_EQ(station_.Read("communities.ini"), "1=s3cr;t=x\n");
}

TEST(UnitCommunityImport, MapImportDropsEveryEntry) {
    // The map numbers its units afresh: unit 0 of the map must not be asked with what unit 0 had.
    TestStation station;
    station.Write("data.ini", CrLf({"[GroupNode]", "A", "0", "no address", "old"}));
    station.Write("communities.ini", "0=secret\n");
    testing::WriteFileBytes(station.path() / "map.ini",
                            CrLf({"[Common]", "encode=utf8", "[GroupNodes]", "Name[0]=Север", "[DevNodes]",
                                  "IP[0]=10.0.0.1", "Name[0]=Узел", "a", "b", "Kind[0]=1", "Parent[0]=Север"}));
    RecordingPrompter prompter;
    {
        NodeList list(station.path(), prompter, FastSnmp());
        // Shows that the old entry was really loaded, so that its absence later is due to the
        // import.
        EXPECT_EQ(list.Community(0), "secret");
        ASSERT_TRUE(list.ImportMap(station.path() / "map.ini"))
            << (prompter.records.empty() ? "" : prompter.records.back().text);
    }
    // The import removes the file itself, whereas clearing the last entry leaves an empty one.
    EXPECT_FALSE(std::filesystem::exists(station.file("communities.ini")));
    // A second list, built from the folder alone, shows that the new unit 0 falls back to the
    // default after a restart as well.
    NodeList list(station.path(), prompter, FastSnmp());
    EXPECT_EQ(list.Community(0), "public");
}

}  // namespace
}  // namespace kestal
