/*
 * Builds network maps as byte strings, writes each to a temporary folder and reads it back with
 * ReadNetworkMap. The small builders each give one stretch of the file and are joined in file
 * order: header, groups, devices. One table holds maps that must be read, compared as
 * DescribeGroups text and highest id; the other holds broken maps, which must give no map and an
 * error with the right line number. The remaining tests cover a missing file, the splitting of one
 * line and the removal of empty groups.
 */
#include "network/map_import.h"

#include <gtest/gtest.h>

#include "core/network/describe_groups.h"
#include "support/temp_folder.h"

namespace kestal {
namespace {

using testing::DescribeGroups;
using testing::TempFolder;
using testing::WriteFileBytes;

// Ends the last line with CR LF too, so that pieces can be joined without a separator and their
// line numbers simply add up.
std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

std::string Header(bool utf8) {
    return Lines({"[Common]", "Version=3", utf8 ? "encode=utf8" : "Version2=1", "[AreaNodes]", "Name[0]=Area"});
}

// Opens the device section as well, so device records have to follow directly.
std::string Groups(const std::vector<std::string>& names) {
    std::string text = "[GroupNodes]\r\n";
    for (size_t i = 0; i < names.size(); ++i) text += "Name[" + std::to_string(i) + "]=" + names[i] + "\r\n";
    return text + "[DevNodes]\r\n";
}

// A record is seven lines. The index is 0 in every record, even when several follow each other:
// the tables expect them to be told apart by their place in the file.
std::string Device(const std::string& ip, const std::string& name, const std::string& kind, const std::string& parent) {
    return Lines({"IP[0]=" + ip, "Name[0]=" + name, "Mask[0]=255.255.255.0", "Port[0]=161", "Kind[0]=" + kind,
                  "Comment[0]=x", "Parent[0]=" + parent});
}

struct MapCase {
    const char* name;
    std::string bytes;
    std::string groups;  // DescribeGroups before empty groups are removed
    // Ids count from 0; -1 means that none was given out.
    int maxId;
};
// GoogleTest finds this by the argument's namespace and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const MapCase& c, std::ostream* out) { *out << c.name; }

class MapImportRead : public ::testing::TestWithParam<MapCase> {};

TEST_P(MapImportRead, CollectsGroupsAndUnits) {
    const MapCase& c = GetParam();
    TempFolder folder;
    WriteFileBytes(folder / "map.ini", c.bytes);
    MapImportResult result = ReadNetworkMap(folder / "map.ini");
    // Has to be an ASSERT: the lines below dereference the map.
    ASSERT_TRUE(result.map) << result.error;
    EXPECT_EQ(DescribeGroups(result.map->groups), c.groups);
    EXPECT_EQ(result.map->maxId, c.maxId);
}

// An id is taken after the kind and the address are checked but before the group is looked up: a
// device of kind 2 uses none, one with an unknown group does, so the next unit gets 1. A repeated
// unit name is numbered on top of its last try: the third A becomes A (1), which is in use, then A
// (1) (2). Where no conversion takes place, the two UTF-8 bytes of Я are taken as two Windows-1251
// characters, РЇ. Each forbidden path character becomes one blank, so the six at the end of the
// name leave six blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, MapImportRead,
    ::testing::Values(
        MapCase{"Utf8MapKeepsCyrillicNames",
                Header(true) + Groups({"Север", "Юг"}) + Device("10.0.0.1", "Узел 1", "1", "Север") +
                    Device("10.0.0.2", "Узел 2", "1", "Юг"),
                "Север{0=10.0.0.1,Узел 1} Юг{1=10.0.0.2,Узел 2}", 1},
        MapCase{"Utf8MapDropsWhatWindows1251CannotHold",
                Header(true) + Groups({"Сев☃ер"}) + Device("10.0.0.1", "Узел😀 €1", "1", "Сев☃ер"),
                "Север{0=10.0.0.1,Узел €1}", 0},
        MapCase{"Windows1251MapIsConverted",
                Header(false) + Groups({"\xd1\xe5\xe2\xe5\xf0"}) + Device("10.0.0.1", "\xdf", "1", "\xd1\xe5\xe2\xe5\xf0"),
                "Север{0=10.0.0.1,Я}", 0},
        MapCase{"FirstLineNotExactlyCommonMeansNoConversion",
                "\xef\xbb\xbf" + Header(true) + Groups({"Я"}) + Device("10.0.0.1", "Я", "1", "Я"), "РЇ{0=10.0.0.1,РЇ}",
                0},
        MapCase{"EncodeAfterAreaNodesHasNoEffect",
                Lines({"[Common]", "[AreaNodes]", "encode=utf8"}) + Groups({"Я"}) + Device("10.0.0.1", "Я", "1", "Я"),
                "РЇ{0=10.0.0.1,РЇ}", 0},
        MapCase{"RepeatedGroupNamesGetNumbers", Header(true) + Groups({"X", "X", "X"}) + Device("10.0.0.1", "A", "1", "X"),
                "X{0=10.0.0.1,A} X(1){} X(2){}", 0},
        MapCase{"RepeatedUnitNamesGetNumbersRoundByRound",
                Header(true) + Groups({"G"}) + Device("10.0.0.1", "A", "1", "G") + Device("10.0.0.2", "A", "1", "G") +
                    Device("10.0.0.3", "A", "1", "G"),
                "G{0=10.0.0.1,A|1=10.0.0.2,A (1)|2=10.0.0.3,A (1) (2)}", 2},
        // Before, both units were named A and shared one database folder, writing over each other's files.
        MapCase{"SameNameInAnotherGroupGetsANumberToo",
                Header(true) + Groups({"G", "H"}) + Device("10.0.0.1", "A", "1", "G") + Device("10.0.0.2", "A", "1", "H"),
                "G{0=10.0.0.1,A} H{1=10.0.0.2,A (1)}", 1},
        MapCase{"RepeatedAddressIsDroppedAndUsesNoId",
                Header(true) + Groups({"G"}) + Device("10.0.0.1", "A", "1", "G") + Device("10.0.0.1", "B", "1", "G") +
                    Device("10.0.0.3", "C", "1", "G"),
                "G{0=10.0.0.1,A|1=10.0.0.3,C}", 1},
        MapCase{"KindsOtherThanOneUseNoId",
                Header(true) + Groups({"G"}) + Device("10.0.0.1", "A", "2", "G") + Device("10.0.0.2", "B", "11", "G") +
                    Device("10.0.0.3", "C", "1", "G"),
                "G{0=10.0.0.3,C}", 0},
        MapCase{"UnknownGroupDropsTheDeviceButUsesItsId",
                Header(true) + Groups({"G"}) + Device("10.0.0.1", "A", "1", "Nowhere") + Device("10.0.0.2", "B", "1", "G"),
                "G{1=10.0.0.2,B}", 1},
        MapCase{"PathCharactersBecomeBlanks",
                Header(true) + Groups({"a/b"}) + Device("10.0.0.1", "x:y\\z<>*?|\"", "1", "a/b"),
                "a b{0=10.0.0.1,x y z      }", 0},
        MapCase{"NoUnitsAtAll", Header(true) + Groups({"G", "H"}) + Device("10.0.0.1", "A", "3", "G"), "G{} H{}", -1},
        MapCase{"FileMayStartAtTheGroups", Groups({"G"}) + Device("10.0.0.1", "A", "1", "G"), "G{0=10.0.0.1,A}", 0}),
    [](const ::testing::TestParamInfo<MapCase>& info) { return std::string(info.param.name); });

struct BrokenMapCase {
    const char* name;
    std::string bytes;
    std::string mentions;  // the message names this line
};
void PrintTo(const BrokenMapCase& c, std::ostream* out) { *out << c.name; }

class MapImportBroken : public ::testing::TestWithParam<BrokenMapCase> {};

TEST_P(MapImportBroken, IsNotUsedAndTheMessageNamesTheLine) {
    const BrokenMapCase& c = GetParam();
    TempFolder folder;
    WriteFileBytes(folder / "map.ini", c.bytes);
    MapImportResult result = ReadNetworkMap(folder / "map.ini");
    // A broken file gives no map at all, not the part read up to the fault.
    EXPECT_FALSE(result.map);
    EXPECT_NE(result.error.find(c.mentions), std::string::npos) << result.error;
    // Every one of these errors must also tell the operator that the unit list was left unchanged,
    // so a new error path needs this sentence too.
    EXPECT_NE(result.error.find("Список блоков не изменён"), std::string::npos) << result.error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MapImportBroken,
    ::testing::Values(
        BrokenMapCase{"CommonSectionNeverEnds", Lines({"[Common]", "[GroupNodes]", "Name[0]=G", "[DevNodes]"}),
                      "после строки 4"},
        BrokenMapCase{"NoGroupSection", Header(true), "после строки 5: нет секции [GroupNodes]"},
        BrokenMapCase{"NoDeviceSection", Header(true) + "[GroupNodes]\r\nName[0]=G\r\n", "нет секции [DevNodes]"},
        BrokenMapCase{"EndsInsideADeviceRecord", Header(true) + Groups({"G"}) + Lines({"IP[0]=10.0.0.1", "Name[0]=A"}),
                      "запись устройства со строки 9 не закончена"},
        BrokenMapCase{"EndsRightAfterTheIgnoredLines",
                      Header(true) + Groups({"G"}) + Lines({"IP[0]=10.0.0.1", "Name[0]=A", "x", "y"}),
                      "запись устройства со строки 9"},
        BrokenMapCase{"EndsBeforeTheParentLine",
                      Header(true) + Groups({"G"}) + Lines({"IP[0]=10.0.0.1", "Name[0]=A", "x", "y", "Kind[0]=1"}),
                      "запись устройства со строки 9"},
        BrokenMapCase{"GroupNameWithoutValue", Header(true) + Lines({"[GroupNodes]", "Name[0]", "[DevNodes]"}),
                      "строка 7 не содержит значения"},
        BrokenMapCase{"EmptyNameLine",
                      Header(true) + Groups({"G"}) + Lines({"IP[0]=10.0.0.1", "", "x", "y", "Kind[0]=1", "Parent[0]=G"}),
                      "строка 10 не содержит значения"},
        BrokenMapCase{"EmptyKindLine",
                      Header(true) + Groups({"G"}) + Lines({"IP[0]=10.0.0.1", "Name[0]=A", "x", "y", "", "Parent[0]=G"}),
                      "строка 13 не содержит значения"}),
    [](const ::testing::TestParamInfo<BrokenMapCase>& info) { return std::string(info.param.name); });

TEST(MapImport, MissingFileIsReported) {
    TempFolder folder;
    MapImportResult result = ReadNetworkMap(folder / "none.ini");
    EXPECT_FALSE(result.map);
    EXPECT_NE(result.error.find((folder / "none.ini").string()), std::string::npos);
}

// The value starts two characters after the first ]. In Name[3]= that is index 8, the length of
// the text, so the value is empty; in Name[3] it lies past the end, so there is none. A text
// without ] loses just its first character, and an empty one has no value, which is how a blank
// line in a map comes to be reported.
TEST(MapImport, MapValueTable) {
    EXPECT_EQ(MapValue("IP[3]=10.0.0.1"), std::optional<std::string>("10.0.0.1"));
    EXPECT_EQ(MapValue("Name[3]="), std::optional<std::string>(""));
    EXPECT_EQ(MapValue("Name[3]"), std::nullopt);
    EXPECT_EQ(MapValue(""), std::nullopt);
    EXPECT_EQ(MapValue("xabc"), std::optional<std::string>("abc"));
    EXPECT_EQ(MapValue("a]=b]c"), std::optional<std::string>("b]c"));
}

TEST(MapImport, EmptyGroupsAreRemoved) {
    // Empty groups stand on both sides of the one that stays, so removal is tried at the start and
    // at the end of the list.
    std::vector<GroupParam> groups{{"A", {}}, {"B", {}}, {"C", {}}};
    groups[1].nodes[0] = NodeParam{0, "ip", "n", "", {}};
    EXPECT_TRUE(RemoveEmptyGroups(groups));
    EXPECT_EQ(DescribeGroups(groups), "B{0=ip,n}");
    // The result tells whether anything was removed, so a second call gives false.
    EXPECT_FALSE(RemoveEmptyGroups(groups));
}

}  // namespace
}  // namespace kestal
