// Each unit's own SNMP timing (wait per try, tries after the first), kept in data/unit_snmp.ini across
// node lists and restarts, over the station's defaults of snmp.ini.
#include "network/unit_snmp_file.h"

#include <gtest/gtest.h>

#include "core/network/test_station.h"
#include "network/node_list.h"
#include "platform/codepage.h"
#include "support/recording_prompter.h"

namespace kestal {
namespace {

using namespace std::chrono_literals;
using testing::CrLf;
using testing::FastSnmp;
using testing::RecordingPrompter;
using testing::TestStation;

TEST(UnitSnmpFile, ReadsEveryGoodLineAndNamesTheFirstBadOne) {
    struct Case {
        std::string text;
        UnitSnmpEntries entries;
        int damagedLine;  // 0: none
    };
    const std::vector<Case> cases{
        {"", {}, 0},
        {"# own timing\n\ntimeout_ms.3=800\nretries.3=0\n retries.12 = 10 \r\n", {{3, {800, 0}}, {12, {{}, 10}}}, 0},
        {"timeout_ms.-1=50\ntimeout_ms.4=60000\n", {{-1, {50, {}}}, {4, {60000, {}}}}, 0},
        {"timeout_ms.3=49\ntimeout_ms.4=900\n", {{4, {900, {}}}}, 1},
        {"timeout_ms.3=60001\n", {}, 1},
        {"retries.3=11\n", {}, 1},
        {"retries.3=-1\n", {}, 1},
        {"retries.3=2 tries\n", {}, 1},
        {"retries.3=\n", {}, 1},
        {"retries.x=2\nretries.4=1\n", {{4, {{}, 1}}}, 1},
        {"retries.4=1\ntimeout.4=300\n", {{4, {{}, 1}}}, 2},
        {"retries=2\n", {}, 1},
        {"retries.4\n", {}, 1},
        {"timeout_ms.3=100\ntimeout_ms.3=200\n", {{3, {200, {}}}}, 0},
    };
    for (const Case& c : cases) {
        TestStation station;
        station.Write("unit_snmp.ini", c.text);
        const UnitSnmpFile file = ReadUnitSnmpFile(station.file("unit_snmp.ini"));
        EXPECT_EQ(file.entries, c.entries) << c.text;
        // Lines count from 1, so 0 is free to stand for a file without damage.
        EXPECT_EQ(file.damage ? file.damage->line : 0, c.damagedLine) << c.text;
    }
    // A file that does not exist is the normal state of a station without own timings, not damage.
    EXPECT_FALSE(ReadUnitSnmpFile(TestStation().file("unit_snmp.ini")).damage);
    // Unit 12 is given first but written second: the output goes by unit number, with the timeout
    // before the retries. A value that is not set gets no line, while 0 retries is a set value and
    // does.
    EXPECT_EQ(FormatUnitSnmpFile({{12, {800, 2}}, {3, {{}, 0}}}), "retries.3=0\ntimeout_ms.12=800\nretries.12=2\n");
    const SnmpTiming station{300ms, 1};
    // Each value falls back by itself: 800 ms is the unit's own, and the missing retries come from
    // the station's 1.
    EXPECT_EQ(TimingOf({800, {}}, station), (SnmpTiming{800ms, 1}));
    EXPECT_EQ(TimingOf({{}, 0}, station), (SnmpTiming{300ms, 0}));
}

// Two units on addresses nobody answers: the timing is what the table asks them with.
class UnitTimingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both units have the same address, so a timing filed by address instead of unit number
        // would show up in the other unit as well.
        station_.Write("data.ini", Utf8ToCp1251(CrLf({"[GroupNode]", "A", "1", "127.0.0.1:9", "один", "2",
                                                      "127.0.0.1:9", "два"})));
    }
    TestStation station_;
    RecordingPrompter prompter_;
};

TEST_F(UnitTimingTest, SavedTimingSurvivesANewListAndTheDefaultIsNoEntry) {
    const SnmpTiming own{800ms, 0};
    {
        NodeList list(station_.path(), prompter_, FastSnmp());
        EXPECT_EQ(list.Timing(1), (SnmpTiming{100ms, 1}));  // the station's
        ASSERT_TRUE(list.SetTiming(1, own));
        EXPECT_EQ(list.Timing(1), own);
        // The file is already written while the list is still alive, so a saved timing does not
        // depend on an orderly end of the program.
        EXPECT_EQ(station_.Read("unit_snmp.ini"), "timeout_ms.1=800\nretries.1=0\n");
        // Out of range, or an unknown unit: refused, nothing changed.
        for (const SnmpTiming& bad : {SnmpTiming{49ms, 1}, SnmpTiming{60001ms, 1}, SnmpTiming{100ms, 11},
                                      SnmpTiming{100ms, -1}})
            EXPECT_FALSE(list.SetTiming(2, bad)) << bad.TimeoutMs() << " " << bad.retries;
        // Unit 9 is not in data.ini, so even a timing within the limits is refused.
        EXPECT_FALSE(list.SetTiming(9, own));
        EXPECT_EQ(list.Timing(2), (SnmpTiming{100ms, 1}));
        // The station's timing is no entry of its own.
        ASSERT_TRUE(list.SetTiming(2, SnmpTiming{100ms, 1}));
        // Saving 100 ms and 1 as an entry would pin unit 2 to them; without one it keeps following
        // snmp.ini when the station's defaults change.
        EXPECT_EQ(station_.Read("unit_snmp.ini"), "timeout_ms.1=800\nretries.1=0\n");
    }
    {
        // Before, nothing kept a unit's timing: every unit was asked with the station's.
        NodeList list(station_.path(), prompter_, FastSnmp());
        // The first list is gone by now, so the 800 ms and 0 retries have to come from the file.
        EXPECT_EQ(list.Timing(1), own);
        EXPECT_EQ(list.Timing(2), (SnmpTiming{100ms, 1}));
        list.RemoveNode(1);
        // Removing a unit takes its timing along; otherwise a new unit given number 1 would start
        // with the old one's values.
        EXPECT_EQ(station_.Read("unit_snmp.ini"), "");
    }
    // Refused timings are reported by the return value alone, without a message to the user.
    EXPECT_TRUE(prompter_.records.empty());
}

TEST_F(UnitTimingTest, AValueMissingForAUnitIsTheStationsOwnFromSnmpIni) {
    station_.Write("snmp.ini", "timeout_ms=1500\nretries=2\n");
    station_.Write("unit_snmp.ini", "retries.2=0\n");
    // No timing is passed here, unlike in the other tests, so the station's defaults are read from
    // snmp.ini.
    NodeList list(station_.path(), prompter_);
    EXPECT_EQ(list.StationTiming(), (SnmpTiming{1500ms, 2}));
    EXPECT_EQ(list.Timing(1), (SnmpTiming{1500ms, 2}));
    // The 1500 ms come from the station and the 0 is the unit's own: zero retries must not be
    // taken for a missing value.
    EXPECT_EQ(list.Timing(2), (SnmpTiming{1500ms, 0}));
}

TEST_F(UnitTimingTest, DamagedFileIsNamedWithItsLineAndKeptAsideBeforeTheNextWrite) {
    station_.Write("unit_snmp.ini", "timeout_ms.1=700\nretries.1=many\n");
    NodeList list(station_.path(), prompter_, FastSnmp());
    EXPECT_EQ(list.Timing(1), (SnmpTiming{700ms, 1}));
    ASSERT_EQ(prompter_.records.size(), 1u);
    const std::string& text = prompter_.records[0].text;
    EXPECT_NE(text.find(station_.file("unit_snmp.ini").string()), std::string::npos) << text;
    EXPECT_NE(text.find("строка 2"), std::string::npos) << text;
    EXPECT_NE(text.find("число повторов блока 1 должно быть от 0 до 10"), std::string::npos) << text;
    ASSERT_TRUE(list.SetTiming(2, SnmpTiming{200ms, 3}));
    // The new file is built from the values that could be read, so "retries.1=many" is gone from
    // it. The copy set aside is the one place where that line survives.
    EXPECT_EQ(station_.Read("unit_snmp.ini"), "timeout_ms.1=700\ntimeout_ms.2=200\nretries.2=3\n");
    EXPECT_EQ(station_.Read("unit_snmp.ini.damaged"), "timeout_ms.1=700\nretries.1=many\n");
}

TEST(UnitTimingImport, MapImportDropsEveryEntry) {
    TestStation station;
    station.Write("data.ini", CrLf({"[GroupNode]", "A", "0", "127.0.0.1:9", "old"}));
    station.Write("unit_snmp.ini", "timeout_ms.0=900\n");
    testing::WriteFileBytes(station.path() / "map.ini",
                            CrLf({"[Common]", "encode=utf8", "[GroupNodes]", "Name[0]=Север", "[DevNodes]",
                                  "IP[0]=10.0.0.1", "Name[0]=Узел", "a", "b", "Kind[0]=1", "Parent[0]=Север"}));
    RecordingPrompter prompter;
    {
        NodeList list(station.path(), prompter, FastSnmp());
        // Shows that the entry was in force before the import, so its absence afterwards is the
        // import's doing.
        EXPECT_EQ(list.Timing(0).TimeoutMs(), 900);
        ASSERT_TRUE(list.ImportMap(station.path() / "map.ini"));
    }
    // Checked after the list is destroyed, so that a write on its way out would be noticed too. A
    // leftover entry would give its 900 ms to whichever imported unit got number 0.
    EXPECT_FALSE(std::filesystem::exists(station.file("unit_snmp.ini")));
}

}  // namespace
}  // namespace kestal
