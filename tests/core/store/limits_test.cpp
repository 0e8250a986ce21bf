/*
 * Checks how limit pairs are compared, typed, defaulted and kept in text files. The first tests
 * call plain functions. The rest open a DbStore on a temporary folder, change limits through a
 * unit record or for a whole board type, and compare the exact bytes on disk. A limit file holds
 * the board type on its first line, then the lower and upper bound of each parameter in turn, one
 * number per line. Files meant to be read are put in place before the store opens, and inner
 * scopes close a store before its files are read again.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale>
#include <optional>
#include <string>

#include "core/store/store_fixture.h"
#include "store/db_store.h"
#include "store/limits.h"

namespace kestal::testing {
namespace {

namespace fs = std::filesystem;

// Both ends belong to the range: with {0, 10} a reading of 10 passes and 10.01 does not. The pair
// {0, 0} means no limit, so even 1e9 passes, while other equal ends are a real range: {3, 3}
// rejects 2.99. A NaN reading is not out of limits.
TEST(Limits, IsOutOfLimits) {
    struct Case { LimitPair pair; double reading; bool out; };
    const Case cases[] = {
        {{0, 0}, 1e9, false},  {{0, 10}, -0.5, true}, {{0, 10}, 0, false},   {{0, 10}, 10, false},
        {{0, 10}, 10.01, true}, {{-5, 0}, -5, false}, {{-5, 0}, 0.1, true},  {{3, 3}, 3, false},
        {{3, 3}, 2.99, true},  {{0, 10}, std::nan(""), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsOutOfLimits(c.pair, c.reading), c.out)
            << c.pair.first << ".." << c.pair.second << " " << c.reading;
}

// The prefix mode takes the number at the start and ignores what follows, so "1,5" gives 1; the
// whole mode refuses such text, and leading spaces too. Unlike plain strtod, both modes refuse
// "inf", "nan" and values that overflow, such as "1e999".
TEST(Limits, TypedLimitIsReadAsStrtodReadsItOrNotAtAll) {
    struct Case {
        std::string text;
        std::optional<double> prefix, whole;
    };
    const std::optional<double> none;
    const Case cases[] = {
        {"1,5", 1, none},  {"1e3", 1000, 1000}, {"-7", -7, -7},     {"  2.5x", 2.5, none}, {"+3", 3, 3},
        {"", none, none},  {"-", none, none},   {"  ", none, none}, {".", none, none},     {"e5", none, none},
        {"1e999", none, none}, {"-1e999", none, none}, {"inf", none, none}, {"nan", none, none},
        {"+-1", none, none}, {"0.1234567", 0.1234567, 0.1234567}, {" 4", 4, none},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseLimitText(c.text, LimitText::kPrefix), c.prefix) << c.text;
        EXPECT_EQ(ParseLimitText(c.text, LimitText::kWhole), c.whole) << c.text;
    }
}

// Type 7 has three parameters and type 2 has five, each starting as {0, 0}; the store tests below
// count on these sizes. A type the catalogue lacks gets an empty list.
TEST_F(StoreTest, DefaultLimitsFollowTheCatalogue) {
    EXPECT_EQ(DefaultLimits(catalogue.types, 7), Limits(3, LimitPair{0, 0}));
    EXPECT_EQ(DefaultLimits(catalogue.types, 2), Limits(5, LimitPair{0, 0}));
    EXPECT_TRUE(DefaultLimits(catalogue.types, 99).empty());
}

TEST_F(StoreTest, LimitsRoundTripWithDefaultStreamFormatting) {
    {
        DbStore store({{{3, alpha()}}}, tmp.path(), {"one"}, {1}, catalogue.types, prompter);
        EXPECT_EQ(store.Find(1)->LimitsOf(3), Limits(3, LimitPair{0, 0}));
        EXPECT_TRUE(store.Find(1)->SetBound(3, 1, 0.1234567, 25.3));
        EXPECT_TRUE(store.Find(1)->SetBound(3, 2, -5, 1e-05));
        // Alpha's parameters end at 2; a refused change must leave no trace in the bytes compared
        // below.
        EXPECT_FALSE(store.Find(1)->SetBound(3, 3, 1, 2));
        EXPECT_FALSE(store.Find(1)->SetBound(4, 0, 1, 2));  // no board in slot 4
        // Written at once, not only when the record goes.
        EXPECT_EQ(ReadFileBytes(Rrd("one/3.txt")), "7\n0\n0\n0.123457\n25.3\n-5\n1e-05\n");
    }
    DbStore store({{{3, alpha()}}}, tmp.path(), {"one"}, {1}, catalogue.types, prompter);
    // The reopened store knows only the file, so it returns the rounded bound.
    EXPECT_EQ(store.Find(1)->LimitsOf(3), (Limits{{0, 0}, {0.123457, 25.3}, {-5, 1e-05}}));
    EXPECT_TRUE(store.Find(1)->LimitsOf(4).empty());
}

// Two pairs for a board of three parameters, or one for a board of five, are sound: the list is
// neither padded with defaults nor reported.
TEST_F(StoreTest, LimitFileKeepsItsPairsWhateverTheParameterCount) {
    WriteFileBytes(Rrd("one/3.txt"), "7\n1\n2\n3\n4\n");
    WriteFileBytes(Rrd("one/4.txt"), "2\n-1\n1\n");
    DbStore store({{{3, alpha()}, {4, beta()}}}, tmp.path(), {"one"}, {1}, catalogue.types, prompter);
    EXPECT_EQ(store.Find(1)->LimitsOf(3), (Limits{{1, 2}, {3, 4}}));
    EXPECT_EQ(store.Find(1)->LimitsOf(4), (Limits{{-1, 1}}));
    EXPECT_TRUE(prompter.records.empty());
}

TEST_F(StoreTest, DamagedLimitFileIsReadAsFarAsSoundAndKeptAside) {
    struct Case { const char* content; Limits limits; int line; const char* what; };
    const Limits defaults(3, LimitPair{0, 0});
    const Case cases[] = {
        {"7\n1\n2\nabc\n5\n", {{1, 2}}, 4, "не является числом"},
        {"7\n1\n2\n3\n", {{1, 2}}, 4, "оборвана"},
        {"7\n1\nx\n", {}, 3, "не является числом"},
        {"seven\n1\n2\n", defaults, 1, "не является числом"},
        {"", defaults, 1, "не является числом"},
        // A first line naming a wrong type: before, the file was deleted without a word.
        {"-3\n1\n2\n", defaults, 1, "тип платы -3, которого нет в каталоге"},
        {"2\n1\n2\n", defaults, 1, "тип платы 2, а не 7"},  // another type of the catalogue
        // Cut short: before, these were rewritten with less and no copy kept.
        {"7\r0\r30\r1\r2\r", {}, 1, "оборвана"},          // old line ends of another system: one line
        {"7\n0\n30\n1\n2", {{0, 30}, {1, 2}}, 5, "оборвана"},  // the last value may be cut
    };
    // Each case gets a unit and folder of its own, so no copy or rewritten file from an earlier
    // case can satisfy a later one. The prompter and log are shared, hence the clearing and the
    // warning baseline.
    int unit = 0;
    for (const Case& c : cases) {
        const std::string name = "u" + std::to_string(++unit);
        WriteFileBytes(Rrd(name + "/3.txt"), c.content);
        prompter.records.clear();
        const size_t warnings = Warnings();
        {
            DbStore store({{{3, alpha()}}}, tmp.path(), {name}, {unit}, catalogue.types, prompter);
            EXPECT_EQ(store.Find(unit)->LimitsOf(3), c.limits) << c.content;
            EXPECT_EQ(ReadFileBytes(Rrd(name + "/3.txt.damaged")), c.content);
            ASSERT_EQ(prompter.records.size(), 1u) << c.content;
            EXPECT_EQ(prompter.records[0].caption, kCaptionWarning);
            const std::string& text = prompter.records[0].text;
            EXPECT_NE(text.find(Rrd(name + "/3.txt").string()), std::string::npos) << text;
            EXPECT_NE(text.find("строка " + std::to_string(c.line) + " "), std::string::npos) << text;
            EXPECT_NE(text.find(c.what), std::string::npos) << text;
            EXPECT_NE(text.find(Rrd(name + "/3.txt.damaged").string()), std::string::npos) << text;
            EXPECT_EQ(Warnings(), warnings + 1);
        }
        // The store wrote the file again; the copy is as it was.
        EXPECT_EQ(ReadFileBytes(Rrd(name + "/3.txt")), FormatLimitFile(7, c.limits.empty() ? Limits{} : c.limits));
        EXPECT_EQ(ReadFileBytes(Rrd(name + "/3.txt.damaged")), c.content);
    }
}

TEST_F(StoreTest, TypeLimitsAreReadAndWrittenPerCatalogueType) {
    WriteFileBytes(Rrd("7.txt"), "7\n1\n2\n");
    WriteFileBytes(Rrd("2.txt"), "7\n1\n2\n");  // a file of another type: kept aside and reported
    WriteFileBytes(Rrd("99.txt"), "99\n1\n2\n");  // not a type of the catalogue: untouched
    {
        DbStore store({}, tmp.path(), {}, {}, catalogue.types, prompter);
        EXPECT_EQ(store.TypeLimitsOf(7), (Limits{{1, 2}}));
        // The file's pair belongs to type 7, so none of it is used for type 2.
        EXPECT_EQ(store.TypeLimitsOf(2), Limits(5, LimitPair{0, 0}));
        EXPECT_EQ(ReadFileBytes(Rrd("2.txt.damaged")), "7\n1\n2\n");
        ASSERT_EQ(prompter.records.size(), 1u);
        EXPECT_NE(prompter.records[0].text.find(Rrd("2.txt").string() + " повреждён: строка 1 называет тип платы 7, а не 2"),
                  std::string::npos)
            << prompter.records[0].text;
        EXPECT_TRUE(store.TypeLimitsOf(99).empty());
        store.SetTypeLimit(7, 0, 0.5, 1.5);
    }
    EXPECT_EQ(ReadFileBytes(Rrd("7.txt")), "7\n0.5\n1.5\n");
    // The rejected file is replaced by the defaults: five pairs, ten zeros after the type.
    EXPECT_EQ(ReadFileBytes(Rrd("2.txt")), "2\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n");
    EXPECT_EQ(ReadFileBytes(Rrd("99.txt")), "99\n1\n2\n");
}

// Alpha boards sit in units 1 and 2, beta boards in units 1 and 3, so the test shows both the
// spread across units and that a neighbour of another type in the same unit stays as it was.
TEST_F(StoreTest, SetTypeLimitChangesEveryBoardOfTheTypeInEveryUnit) {
    DbStore store({{{3, alpha()}, {4, beta()}}, {{1, alpha()}}, {{2, beta()}}}, tmp.path(),
                  {"one", "two", "three"}, {1, 2, 3}, catalogue.types, prompter);
    store.SetTypeLimit(7, 2, -5, 5);
    store.SetTypeLimit(7, 3, 1, 1);  // no parameter 3: nothing changes
    const Limits changed{{0, 0}, {0, 0}, {-5, 5}};
    EXPECT_EQ(store.Find(1)->LimitsOf(3), changed);
    EXPECT_EQ(store.Find(1)->LimitsOf(4), Limits(5, LimitPair{0, 0}));
    EXPECT_EQ(store.Find(2)->LimitsOf(1), changed);
    EXPECT_EQ(store.Find(3)->LimitsOf(2), Limits(5, LimitPair{0, 0}));
    EXPECT_EQ(store.TypeLimitsOf(7), changed);
    // Written at once.
    EXPECT_EQ(ReadFileBytes(Rrd("two/1.txt")), "7\n0\n0\n0\n0\n-5\n5\n");
    EXPECT_EQ(ReadFileBytes(Rrd("7.txt")), "7\n0\n0\n0\n0\n-5\n5\n");

    // A unit registered later starts from its own file, not from the type's limits.
    store.AddUnit({{6, alpha()}}, 4, "four");
    EXPECT_EQ(store.Find(4)->LimitsOf(6), Limits(3, LimitPair{0, 0}));
}

// A locale with a decimal comma, for the C++ streams.
struct CommaPoint : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST_F(StoreTest, NumbersAreWrittenWithADotWhateverTheLocale) {
    // The GUI toolkit sets the user's locale; a Russian one writes numbers with a comma. Compile one
    // when the system can, and set the C++ global locale to a comma one in any case.
    const fs::path locales = tmp / "locales";
    fs::create_directories(locales);
    const std::string command = "localedef -i ru_RU -f UTF-8 " + (locales / "ru_RU.UTF-8").string() +
                                " >/dev/null 2>&1";
    // Without a working localedef only the C++ half of the test runs. LOCPATH has to be set before
    // setlocale looks for the new locale.
    if (std::system(command.c_str()) == 0) {
        ::setenv("LOCPATH", locales.c_str(), 1);
        ASSERT_NE(std::setlocale(LC_NUMERIC, "ru_RU.UTF-8"), nullptr);
        ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    }
    // The two settings are separate: LC_NUMERIC governs printf and strtod, the global C++ locale
    // governs streams created from here on. The locale owns the facet and deletes it.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));

    const std::time_t t = Future();
    {
        DbStore store({{{3, alpha()}}}, tmp.path(), {"one"}, {1}, catalogue.types, prompter);
        store.Find(1)->SetBound(3, 0, 0.25, 30.5);
        store.Find(1)->Update({{3, {25.3, 1.5, -0.75}}}, t);
        // The first update only starts a new database; this second one fills the step that is
        // fetched below.
        store.Find(1)->Update({{3, {25.3, 1.5, -0.75}}}, t + 600);
    }
    // Both locales go back before the checks, so the helpers and later tests in this process run
    // with a dot again.
    std::setlocale(LC_NUMERIC, "C");
    std::locale::global(previous);

    EXPECT_EQ(ReadFileBytes(Rrd("one/3.txt")), "7\n0.25\n30.5\n0\n0\n0\n0\n");
    EXPECT_EQ(RrdLastUpdate(Rrd("one/3.rrd")).values["temp"], "25.300000");
    // RRDtool read the values as numbers: the step ending at t + 600 holds them.
    std::string fetched = RunRrdtool({"fetch", Rrd("one/3.rrd").string(), "MAX", "--start",
                                      std::to_string(t), "--end", std::to_string(t + 600)});
    EXPECT_NE(fetched.find(std::to_string(t + 600) + ": 2.5300000000e+01 1.5000000000e+00 "
                                                     "-7.5000000000e-01"),
              std::string::npos)
        << fetched;
    EXPECT_EQ(Warnings(), 0u) << LogText();
}

}  // namespace
}  // namespace kestal::testing
