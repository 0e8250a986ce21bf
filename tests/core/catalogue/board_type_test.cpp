/*
 * Checks how a board catalogue is read from JSON, searched and loaded, then holds the shipped file
 * to stricter rules. Small builders assemble JSON text, which goes through a temporary file into
 * ReadBoardsFile, so the cases cover reading from disk as well as parsing. Lookup cases take the
 * types from such a read and compare pointers into their own catalogue. Loading cases put a
 * recording prompter in the operator's place, so a failure is judged by both the missing result
 * and the single notice. The cases share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "catalogue/board_type.h"
#include "support/recording_prompter.h"
#include "support/temp_folder.h"

namespace kestal::board_type {
namespace {

using testing::TempFolder;
using testing::WriteFileBytes;

// A parameter object; `rule` is the JSON text of the "rule" value.
std::string Param(const std::string& name, const std::string& rule = "null") {
    // The arguments are pasted in without escaping, so `rule` can be a number, null or, with its
    // own quotes, a string of the wrong type.
    return R"({"oid": ".3.0", "name": ")" + name +
           R"(", "label": "L", "fun": "f", "source_type": "GAUGE", "unit": "V", "rule": )" + rule + "}";
}

// A board-type object; `index` is the JSON text of the "index" value.
std::string Type(const std::string& name, const std::string& index, const std::string& params,
                 const std::string& boardNames) {
    // `params` and `boardNames` are the insides of JSON arrays: the caller writes the commas and
    // quotes, and empty text gives an empty array.
    return R"({"name": ")" + name + R"(", "index": )" + index + R"(, "sfp": false, "params": [)" +
           params + R"(], "board_names": [)" + boardNames + "]}";
}

CatalogueFile ReadText(const std::string& text) {
    // The result is complete before the folder object is destroyed at return.
    TempFolder tmp;
    WriteFileBytes(tmp / "boards.json", text);
    return ReadBoardsFile(tmp / "boards.json");
}

TEST(BoardCatalogue, ReadsEveryFieldInFileOrder) {
    // The second type has its keys in reverse order, an unknown key with nested values and the
    // lowest int32_t as index, so reading may depend neither on key order nor on knowing every
    // key.
    const std::string text =
        "[" + Type("PSU", "1", Param("U_in", "10") + "," + Param("Fan"), R"("PSU-48", "PSU-48R")") +
        R"(, {"board_names": [], "params": [], "sfp": true, "index": -2147483648, "name": "Opt",
              "extra": {"ignored": [1, 2]}}])";
    CatalogueFile file = ReadText(text);
    ASSERT_EQ(file.error, "");
    ASSERT_EQ(file.types.size(), 2u);
    const BoardType& psu = file.types[0];
    EXPECT_EQ(psu.name, "PSU");
    EXPECT_EQ(psu.index, 1);
    EXPECT_FALSE(psu.sfp);
    EXPECT_EQ(psu.board_names, (std::vector<std::string>{"PSU-48", "PSU-48R"}));
    ASSERT_EQ(psu.params.size(), 2u);
    const BoardParam& u = psu.params[0];
    EXPECT_EQ(u.oid, ".3.0");
    EXPECT_EQ(u.name, "U_in");
    EXPECT_EQ(u.label, "L");
    EXPECT_EQ(u.fun, "f");
    EXPECT_EQ(u.source_type, "GAUGE");
    EXPECT_EQ(u.unit, "V");
    EXPECT_EQ(u.rule, 10.0);
    // A null rule is read as no rule, which is different from a rule of zero.
    EXPECT_EQ(psu.params[1].rule, std::nullopt);
    EXPECT_TRUE(file.types[1].sfp);
    EXPECT_EQ(file.types[1].index, INT32_MIN);
}

TEST(BoardCatalogue, AcceptsEveryNumberFormForIndexAndRule) {
    struct Case { const char* index; int32_t expected; };
    // An index counts as whole by its value, not its spelling: 1e2 gives 100 and 7.0 gives 7. The
    // last two cases put the largest int32_t through both the integer and the fractional form.
    for (const Case& c : {Case{"7.0", 7}, Case{"1e2", 100}, Case{"-0.0", 0},
                          Case{"2147483647", INT32_MAX}, Case{"2147483647.0", INT32_MAX}}) {
        CatalogueFile file = ReadText("[" + Type("T", c.index, Param("a", "2.5"), "") + "]");
        ASSERT_EQ(file.error, "") << c.index;
        EXPECT_EQ(file.types[0].index, c.expected) << c.index;
        EXPECT_EQ(file.types[0].params[0].rule, 2.5);
    }
}

TEST(BoardCatalogue, EmptyArrayIsAnEmptyCatalogue) {
    CatalogueFile file = ReadText(" [ ] \n");
    EXPECT_EQ(file.error, "");
    EXPECT_TRUE(file.types.empty());
}

TEST(BoardCatalogue, RefusesMalformedFilesAndSaysWhere) {
    struct Case { const char* what; std::string text; const char* mentions; };
    const std::string good = Param("a");
    // Nearly every case breaks one thing in otherwise valid text, so the fragment in `mentions`
    // shows that the error names that very place. Positions are counted from one: in the array
    // holding a good type and then 5, the 5 is type 2. The two range cases lie one step outside
    // int32_t, at 2147483648 and -2147483649, and the byte 0xFF can never occur in UTF-8.
    const Case cases[] = {
        {"not JSON", "[{\"name\": \"T\",]", "строка 1"},
        {"syntax error on line 3", "[\n" + Type("T", "1", good, "") + ",\n  {oops}\n]", "строка 3"},
        {"trailing comma", "[" + Type("T", "1", good, "") + ",]", "JSON"},
        {"empty file", "", "JSON"},
        {"top level an object", "{\"name\": \"T\"}", "массивом"},
        {"element not an object", "[" + Type("T", "1", good, "") + ", 5]", "тип платы № 2"},
        {"missing rule", "[" + Type("T", "1", R"({"oid": ".1", "name": "a", "label": "L", "fun": "",
             "source_type": "GAUGE", "unit": ""})", "") + "]", "\"rule\""},
        {"missing board_names", R"([{"name": "T", "index": 1, "sfp": false, "params": []}])",
         "\"board_names\""},
        {"missing index", R"([{"name": "T", "sfp": false, "params": [], "board_names": []}])",
         "\"index\""},
        {"index 7.5", "[" + Type("T", "7.5", good, "") + "]", "\"index\""},
        {"index 2^31", "[" + Type("T", "2147483648", good, "") + "]", "\"index\""},
        {"index below the range", "[" + Type("T", "-2147483649", good, "") + "]", "\"index\""},
        {"index a string", "[" + Type("T", "\"7\"", good, "") + "]", "\"index\""},
        {"sfp a number", R"([{"name": "T", "index": 1, "sfp": 1, "params": [], "board_names": []}])",
         "\"sfp\""},
        {"name a number", "[" + Type("T", "1", good, "") + "," +
             R"({"name": 5, "index": 1, "sfp": false, "params": [], "board_names": []}])",
         "тип платы № 2"},
        {"rule a string", "[" + Type("T", "1", good + "," + Param("b", "\"10\""), "") + "]",
         "параметр № 2"},
        {"params not an array", R"([{"name": "T", "index": 1, "sfp": false, "params": {},
             "board_names": []}])", "\"params\""},
        {"board name a number", "[" + Type("T", "1", good, "\"A\", 7") + "]", "имя платы № 2"},
        {"invalid UTF-8", "[" + Type("T\xff", "1", good, "") + "]", "JSON"},
    };
    for (const Case& c : cases) {
        CatalogueFile file = ReadText(c.text);
        // Several cases have a good type before the bad one, so this also proves that a partly
        // read catalogue is not handed out.
        EXPECT_TRUE(file.types.empty()) << c.what;
        EXPECT_NE(file.error.find(c.mentions), std::string::npos) << c.what << ": " << file.error;
    }
    TempFolder folder;  // a folder where the file should be
    CatalogueFile file = ReadBoardsFile(folder.path());
    EXPECT_TRUE(file.types.empty());
    EXPECT_NE(file.error, "");
}

TEST(BoardCatalogue, FindsTheFirstTypeListingAName) {
    // "Y" is listed by both A and B, so the expected answer for it depends on file order.
    Catalogue catalogue = ReadText("[" + Type("A", "1", "", R"("X", "Y")") + "," +
                                   Type("B", "2", "", R"("Y", "Z")") + "," + Type("C", "3", "", "") + "]")
                              .types;
    ASSERT_EQ(catalogue.size(), 3u);
    // Comparing addresses proves that the result points into the catalogue passed in, not at an
    // equal copy; it is therefore valid only as long as that catalogue is.
    EXPECT_EQ(FindBoardTypeByName(catalogue, "Y"), &catalogue[0]);
    EXPECT_EQ(FindBoardTypeByName(catalogue, "Z"), &catalogue[1]);
    EXPECT_EQ(FindBoardTypeByName(catalogue, "z"), nullptr);   // letter case counts
    // The name here is two characters, Z and a NUL. A comparison that stopped at the NUL would
    // wrongly find type B.
    EXPECT_EQ(FindBoardTypeByName(catalogue, std::string_view("Z\0", 2)), nullptr);  // and length
    EXPECT_EQ(FindBoardTypeByName(catalogue, ""), nullptr);
}

TEST(BoardCatalogue, LooksUpTheFirstTypeByIndexAndTheLastCount) {
    Catalogue catalogue =
        ReadText("[" + Type("A", "4", Param("a"), "") + "," + Type("B", "9", "", "") + "," +
                 Type("C", "4", Param("a") + "," + Param("b") + "," + Param("c"), "") + "]")
            .types;
    // One index per type in file order, with the duplicate 4 kept.
    EXPECT_EQ(TypeIndexes(catalogue), (std::vector<int32_t>{4, 9, 4}));
    EXPECT_EQ(FindBoardTypeByIndex(catalogue, 4), &catalogue[0]);
    EXPECT_EQ(FindBoardTypeByIndex(catalogue, 9), &catalogue[1]);
    EXPECT_EQ(FindBoardTypeByIndex(catalogue, 5), nullptr);
    // Index 4 belongs to A with one parameter and to C with three. The lookup above returns A, yet
    // the count is C's 3, so the two functions resolve a duplicate in opposite ways. A count of 0
    // means either a type without parameters (9) or an unknown index (5).
    EXPECT_EQ(ParamCount(catalogue, 4), 3);
    EXPECT_EQ(ParamCount(catalogue, 9), 0);
    EXPECT_EQ(ParamCount(catalogue, 5), 0);

    // Lookups answer for the catalogue they are given, whatever was looked up before.
    Catalogue next = ReadText("[" + Type("D", "9", Param("a"), "") + "]").types;
    // Answers remembered from the first catalogue would give 3 for index 4 and 0 for index 9, so
    // both checks would fail.
    EXPECT_EQ(ParamCount(next, 4), 0);
    EXPECT_EQ(ParamCount(next, 9), 1);
    EXPECT_EQ(FindBoardTypeByIndex(next, 4), nullptr);
}

TEST(BoardCatalogue, LoadTellsTheOperatorAboutAMissingFile) {
    TempFolder tmp;
    testing::RecordingPrompter prompter;
    EXPECT_FALSE(LoadCatalogue(tmp.path(), prompter).has_value());
    // ASSERT stops the test here when there is no record, before records[0] is touched.
    ASSERT_EQ(prompter.records.size(), 1u);
    EXPECT_EQ(prompter.records[0].text,
              "Не найден файл boards.json с параметрами плат! Проверьте целостность файлов");
    EXPECT_EQ(prompter.records[0].caption, "Message");
}

TEST(BoardCatalogue, LoadOfAMalformedFileNamesItAndLoadsNothing) {
    TempFolder tmp;
    testing::RecordingPrompter prompter;
    // The file is valid JSON with a fractional index, so the notice must carry the reader's own
    // error as well as the path.
    WriteFileBytes(tmp / "boards.json", "[" + Type("T", "7.5", "", "") + "]");
    EXPECT_FALSE(LoadCatalogue(tmp.path(), prompter).has_value());
    ASSERT_EQ(prompter.records.size(), 1u);
    EXPECT_NE(prompter.records[0].text.find((tmp / "boards.json").string()), std::string::npos);
    EXPECT_NE(prompter.records[0].text.find("\"index\""), std::string::npos);
    EXPECT_EQ(prompter.records[0].caption, "Message");
}

TEST(BoardCatalogue, LoadReturnsTheCatalogueOfTheFile) {
    TempFolder tmp;
    testing::RecordingPrompter prompter;
    WriteFileBytes(tmp / "boards.json", "[" + Type("T", "12", Param("a"), "\"N\"") + "]");
    std::optional<Catalogue> types = LoadCatalogue(tmp.path(), prompter);
    EXPECT_TRUE(prompter.records.empty());
    ASSERT_TRUE(types.has_value());
    ASSERT_EQ(types->size(), 1u);
    EXPECT_EQ((*types)[0].name, "T");
    EXPECT_EQ(ParamCount(*types, 12), 1);
}

// The catalogue the station ships must load and be usable by the database store and the dialogs.
TEST(BoardCatalogue, ShippedCatalogueIsSound) {
    // Reads the file from the source tree, so an edit to the shipped catalogue is tested directly.
    CatalogueFile file = ReadBoardsFile(std::filesystem::path(KESTAL_SOURCE_DIR) / "data/boards.json");
    ASSERT_EQ(file.error, "");
    ASSERT_GE(file.types.size(), 4u);
    // RRDtool limits a data source name to 19 of these characters; regex_match must cover the
    // whole name.
    const std::regex dsName("[A-Za-z0-9_]{1,19}");
    std::set<int32_t> indexes;
    std::set<std::string> boardNames;
    bool hasSq = false, hasDderive = false, hasRule = false, hasSfp = false;
    for (const BoardType& type : file.types) {
        // insert().second is false for a repeat. Indexes must be unique here because a duplicate
        // would make the lookup and the parameter count answer for different types.
        EXPECT_TRUE(indexes.insert(type.index).second) << type.name;
        EXPECT_FALSE(type.board_names.empty()) << type.name;
        for (const std::string& name : type.board_names)
            EXPECT_TRUE(boardNames.insert(name).second) << name;
        // Made anew for each type: parameter names may repeat between types but not within one,
        // whereas board names are unique across the whole file.
        std::set<std::string> names;
        for (const BoardParam& param : type.params) {
            EXPECT_TRUE(std::regex_match(param.name, dsName)) << param.name;
            EXPECT_TRUE(names.insert(param.name).second) << param.name;
            if (!type.sfp) {
                EXPECT_EQ(param.oid.substr(0, 1), ".") << param.name;
            }
            // rfind with position 0 matches only at the start of the name, so this is a prefix
            // test.
            hasSq |= param.name.rfind("sq", 0) == 0;
            hasDderive |= param.source_type == "DDERIVE";
            hasRule |= param.rule.has_value();
        }
        if (type.sfp) {
            hasSfp = true;
            // Must stop the test on a mismatch, because the loop below indexes up to 9.
            ASSERT_EQ(type.params.size(), 10u);
            // Each of the two modules takes five consecutive parameters, with the power labels
            // fourth and fifth: entries 3 and 4, then 8 and 9.
            for (int module = 0; module < 2; ++module) {
                EXPECT_EQ(type.params[module * 5 + 3].label.substr(0, 8), "TX Power");
                EXPECT_EQ(type.params[module * 5 + 4].label.substr(0, 8), "RX Power");
            }
        }
    }
    // The four features may come from different types; each must occur at least once.
    EXPECT_TRUE(hasSq && hasDderive && hasRule && hasSfp);
}

}  // namespace
}  // namespace kestal::board_type
