/*
 * Checks the community and the number of units asked at once as read from snmp.ini, along with the
 * defaults that stand when the file or a key is absent. Apart from the defaults test, the tests
 * write small files into a new temporary folder, load them through LoadSnmpSettings and look at
 * both halves of the result, the values and the problems. A usable file must leave the problems
 * empty, and a refused value must add one message with its line number.
 */
#include <gtest/gtest.h>

#include "snmp/snmp_settings.h"
#include "support/temp_folder.h"

namespace kestal {
namespace {

// Loading from an empty folder must fill every field checked here, since no file is there to
// supply one.
TEST(SnmpSettings, DefaultsWithoutAFile) {
    testing::TempFolder tmp;
    const SnmpSettings settings = LoadSnmpSettings(tmp.path()).values;
    EXPECT_EQ(settings.community, "tovask");
    EXPECT_EQ(settings.timeout, std::chrono::microseconds(500000));
    EXPECT_EQ(settings.retries, 3);
    EXPECT_EQ(settings.concurrentUnits, 1024);
}

TEST(SnmpSettings, ReadsTheCommunityLine) {
    struct Case { const char* file; const char* community; };
    // The second case mixes a comment, an empty CRLF line, padding and an unknown key, and still
    // yields "south 2" with its inner space. A leading ';' hides a line just as '#' does. In the
    // last case b replaces a, because later lines win.
    const Case cases[] = {
        {"community=north7\n", "north7"},
        {"# station\r\n\r\n  community = south 2 \r\nother=x\n", "south 2"},
        {"; community=commented\n", "tovask"},
        {"communityX=abc\ncommunity\n", "tovask"},
        {"community=a\ncommunity=b", "b"},
    };
    for (const Case& c : cases) {
        testing::TempFolder tmp;
        testing::WriteFileBytes(tmp / "snmp.ini", c.file);
        const LoadedSettings<SnmpSettings> loaded = LoadSnmpSettings(tmp.path());
        EXPECT_EQ(loaded.values.community, c.community) << c.file;
        EXPECT_TRUE(loaded.problems.empty()) << c.file;
    }
}

TEST(SnmpSettings, ReadsHowManyUnitsAreAskedAtOnce) {
    struct Case { const char* file; int count; };
    // Spaces around '=' do not matter, and the limits 1 and 16384 themselves are valid.
    for (const Case& c : {Case{"concurrent_units=8", 8}, Case{"concurrent_units = 256", 256},
                          Case{"concurrent_units=1", 1}, Case{"concurrent_units=16384", 16384}}) {
        testing::TempFolder tmp;
        testing::WriteFileBytes(tmp / "snmp.ini", c.file);
        const LoadedSettings<SnmpSettings> loaded = LoadSnmpSettings(tmp.path());
        EXPECT_EQ(loaded.values.concurrentUnits, c.count) << c.file;
        EXPECT_TRUE(loaded.problems.empty()) << c.file;
    }
}

// A value that cannot be used is named with its line, and the default is taken even over a good line
// before it; the community itself is never put in the text.
TEST(SnmpSettings, NamesABadValueAndTakesTheDefault) {
    const std::string range = " (допустимо от 1 до 16384); используется 1024";
    struct Case { std::string file; int count; std::string problem; };
    for (const Case& c : {
             Case{"concurrent_units=0", 1024, "snmp.ini, строка 1: неверное значение concurrent_units=0" + range},
             Case{"# c\n\nconcurrent_units=abc\n", 1024,
                  "snmp.ini, строка 3: неверное значение concurrent_units=abc" + range},
             Case{"concurrent_units=16385", 1024, "snmp.ini, строка 1: неверное значение concurrent_units=16385" + range},
             Case{"concurrent_units=-4", 1024, "snmp.ini, строка 1: неверное значение concurrent_units=-4" + range},
             Case{"concurrent_units=8 units", 1024,
                  "snmp.ini, строка 1: неверное значение concurrent_units=8 units" + range},
             Case{"concurrent_units=99999999999", 1024,
                  "snmp.ini, строка 1: неверное значение concurrent_units=99999999999" + range},
             Case{"concurrent_units=\n", 1024, "snmp.ini, строка 1: неверное значение concurrent_units=" + range},
             Case{"concurrent_units=8\r\nconcurrent_units=x\r\n", 1024,
                  "snmp.ini, строка 2: неверное значение concurrent_units=x" + range},
             Case{"concurrent_units=x\nconcurrent_units=8\n", 8,
                  "snmp.ini, строка 1: неверное значение concurrent_units=x" + range},
         }) {
        testing::TempFolder tmp;
        testing::WriteFileBytes(tmp / "snmp.ini", c.file);
        const LoadedSettings<SnmpSettings> loaded = LoadSnmpSettings(tmp.path());
        EXPECT_EQ(loaded.values.concurrentUnits, c.count) << c.file;
        // Exactly one message is expected per file, also where a second line was good.
        EXPECT_EQ(loaded.problems, std::vector<std::string>{c.problem}) << c.file;
    }

    testing::TempFolder tmp;
    testing::WriteFileBytes(tmp / "snmp.ini", "community=north7\ncommunity=\n");
    const LoadedSettings<SnmpSettings> loaded = LoadSnmpSettings(tmp.path());
    EXPECT_EQ(loaded.values.community, "tovask");
    EXPECT_EQ(loaded.problems, std::vector<std::string>{"snmp.ini, строка 2: неверное значение community (допустимо "
                                                        "непустое значение); используется community по умолчанию"});
}

}  // namespace
}  // namespace kestal
