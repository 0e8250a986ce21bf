// The rule of the filter box above the tree, without a window.
#include "network/unit_filter.h"

#include <gtest/gtest.h>

#include <optional>

#include "core/network/test_station.h"
#include "network/node_list.h"
#include "network/station_view.h"
#include "platform/codepage.h"
#include "support/recording_prompter.h"

namespace kestal {
namespace {

using testing::CrLf;
using testing::FastSnmp;
using testing::RecordingPrompter;
using testing::TestStation;

// Each row is asked twice, once with the texts as written and once with texts folded beforehand. A
// caller may therefore fold a unit once and reuse it for many filters, as long as folding changes
// nothing in text that is already folded.
TEST(UnitFilter, MatchesTheNameAddressCommentsAndBoardNamesWhateverTheCase) {
    const UnitTexts unit{"Москва-1 Ёлки", "10.20.30.40:1161", {"Стойка 3, шкаф Б"}, {"PSU-48", "Оптика SFP"}};
    struct Case {
        std::string typed;
        bool matches;
        std::string why;
    };
    // The refused rows show that each text is searched by itself. If the texts were joined with a
    // line break, "40:1161\nстойка" would be found where the address ends and the comment begins;
    // joined with a blank, "psu-48 оптика" would be found across the two boards.
    const std::vector<Case> cases{
        {"москва", true, "name, other case"},
        {"МОСКВА-1", true, "name, upper case"},
        {"ква-", true, "name, inside a word"},
        {"30.40", true, "address"},
        {":1161", true, "address, its port"},
        {"шкаф б", true, "comment, other case"},
        {"psu", true, "board name, other case"},
        {"оПТИКА sfp", true, "board name, Cyrillic and Latin mixed in case"},
        {"елки", true, "ё typed as е"},
        {"ЁЛКИ", true, "Ё in upper case"},
        {"  москва  ", true, "blanks at both ends left out"},
        {"", true, "empty: every unit"},
        {"   ", true, "blanks only: every unit"},
        {"тверь", false, "no match"},
        {"10.20.30.41", false, "another address"},
        {"1\n10.20", false, "no match runs across two texts"},
        {"40:1161\nстойка", false, "nor across the address and a comment"},
        {"psu-48 оптика", false, "nor across two boards"},
        {"москва 1", false, "the blank is a character like any"},
    };
    for (const Case& c : cases) {
        const UnitFilter filter(c.typed);
        EXPECT_EQ(filter.Matches(unit), c.matches) << c.why << ": '" << c.typed << "'";
        EXPECT_EQ(filter.Matches(UnitFilter::Folded(unit)), c.matches) << c.why << " (folded once)";
    }
    EXPECT_TRUE(UnitFilter("   ").Empty());
    // An empty filter lets through even a unit with no texts at all, so the empty case must not
    // depend on finding something to search.
    EXPECT_TRUE(UnitFilter().Matches(UnitTexts{}));
    EXPECT_FALSE(UnitFilter("a").Matches(UnitTexts{}));
}

TEST(UnitFilter, FoldsLatinAndCyrillicCapitalsAndLeavesTheRest) {
    EXPECT_EQ(FoldCase("ABC xyz 09 -_:."), "abc xyz 09 -_:.");
    EXPECT_EQ(FoldCase("АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"), "абвгдежзийклмнопрстуфхцчшщъыьэюя");
    EXPECT_EQ(FoldCase("абвгдежзийклмнопрстуфхцчшщъыьэюя"), "абвгдежзийклмнопрстуфхцчшщъыьэюя");
    // Both cases of ё end as е, which is why "елки" finds "Ёлки". Other marked letters keep their
    // marks: Ї becomes ї, not і.
    EXPECT_EQ(FoldCase("Ёё"), "ее");
    EXPECT_EQ(FoldCase("ЄІЇЎҐ"), "єіїўґ");
    // × is U+00D7, in the middle of the capitals À to Þ. Adding 0x20 to that whole range would
    // turn it into ÷, so it has to be left out.
    EXPECT_EQ(FoldCase("ÀÉÖ×Þ"), "àéö×þ");
    EXPECT_EQ(FoldCase("°C №5 €"), "°c №5 €");
    // Bytes that are not UTF-8 stay as they are (a Windows-1251 "Р" and a cut sequence).
    EXPECT_EQ(FoldCase("\xd0 A \xe2\x82"), "\xd0 a \xe2\x82");
}

// The texts of a unit as the station's view has them: its name and address, the comments on its
// boards, and its boards' names.
TEST(UnitFilter, TakesTheUnitsTextsFromTheView) {
    TestStation station;
    // The node list file is Windows-1251 text.
    station.Write("data.ini", Utf8ToCp1251(CrLf({"[GroupNode]", "G", "1", "127.0.0.1:9", "Клин", "2", "127.0.0.2:9", "Тверь"})));
    // The second unit gets neither this file nor a comment, so it shows what a unit without boards
    // yields: empty lists.
    testing::WriteFileBytes(station.rrd() / "Клин" / "boards.txt", "1\n5\n");
    RecordingPrompter prompter;
    NodeList list(station.path(), prompter, FastSnmp());
    list.SetComment(1, 1, "у окна");
    const StationView view(list, {});

    const UnitTexts klin = UnitTextsOf(view, *view.FindNode(1));
    EXPECT_EQ(klin.name, "Клин");
    EXPECT_EQ(klin.address, "127.0.0.1:9");
    EXPECT_EQ(klin.comments, (std::vector<std::string>{"у окна"}));
    ASSERT_EQ(klin.boardNames.size(), 1u);
    EXPECT_EQ(klin.boardNames[0], view.BoardName(1, 1));
    // Without this check the match on the folded name below would prove nothing, because an empty
    // name makes an empty filter, and that matches whatever it is given.
    EXPECT_FALSE(klin.boardNames[0].empty());
    EXPECT_TRUE(UnitFilter("У ОКНА").Matches(klin));
    EXPECT_TRUE(UnitFilter(FoldCase(klin.boardNames[0])).Matches(klin));

    const UnitTexts tver = UnitTextsOf(view, *view.FindNode(2));
    EXPECT_EQ(tver.name, "Тверь");
    EXPECT_TRUE(tver.comments.empty());
    EXPECT_TRUE(tver.boardNames.empty());
    EXPECT_FALSE(UnitFilter("у окна").Matches(tver));
}

}  // namespace
}  // namespace kestal
