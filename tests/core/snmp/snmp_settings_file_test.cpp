/*
 * Checks how snmp.ini becomes SnmpSettings and which Russian messages a bad line produces. The
 * file tests write their text as raw bytes into a fresh temporary folder, call LoadSnmpSettings on
 * that folder and compare the values together with the list of problems. Keys are judged one by
 * one, so a bad line costs its own key the default and leaves the others as read. The range check
 * for the timing values is also called directly through SnmpTimingProblem, without a file.
 */
#include <gtest/gtest.h>

#include "snmp/snmp_settings_file.h"
#include "support/temp_folder.h"

namespace kestal {
namespace {

// The folder stays empty, so a missing snmp.ini has to give usable settings. The wait of 500000
// microseconds is the 500 ms named in the messages below, and three retries make four tries, about
// 2 s for a silent unit.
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
    // Spaces around the key and the value and the CR of a CRLF ending are dropped, while the space
    // inside "south 2" stays. The key must match whole, so communityX is another key, and a line
    // without '=' sets nothing. Of two good lines the later wins, even with no newline at its end.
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
        // Unknown keys, comments and lines without '=' are passed over silently; reporting them
        // would break this check.
        EXPECT_TRUE(loaded.problems.empty()) << c.file;
    }
}

TEST(SnmpSettings, ReadsHowManyUnitsAreAskedAtOnce) {
    struct Case { const char* file; int count; };
    // Both ends of the range, 1 and 16384, are accepted.
    for (const Case& c : {Case{"concurrent_units=8", 8}, Case{"concurrent_units = 256", 256},
                          Case{"concurrent_units=1", 1}, Case{"concurrent_units=16384", 16384}}) {
        testing::TempFolder tmp;
        testing::WriteFileBytes(tmp / "snmp.ini", c.file);
        const LoadedSettings<SnmpSettings> loaded = LoadSnmpSettings(tmp.path());
        EXPECT_EQ(loaded.values.concurrentUnits, c.count) << c.file;
        EXPECT_TRUE(loaded.problems.empty()) << c.file;
    }
}

// The wait for one try and the tries after the first one: the station's defaults for every unit without
// timing of its own. Before, snmp.ini had no such keys: every unit waited 500 ms and tried 4 times.
TEST(SnmpSettings, ReadsTheTimingAndNamesAValueOutOfRange) {
    using std::chrono::milliseconds;
    // The tail of each expected message: the allowed range, then the default used instead. Only
    // the timeout carries a unit.
    const std::string timeoutRange = " (допустимо от 50 до 60000 мс); используется 500";
    const std::string retriesRange = " (допустимо от 0 до 10); используется 3";
    struct Case {
        std::string file;
        milliseconds timeout;
        int retries;
        std::vector<std::string> problems;
    };
    // A key that is absent keeps its default: timeout_ms=60000 alone leaves 3 retries. Zero
    // retries is valid and means a single try. "2 s" is refused as a whole, not read as 2, and the
    // message quotes it as written.
    for (const Case& c : {
             Case{"timeout_ms=1500\nretries=0\n", milliseconds(1500), 0, {}},
             Case{"timeout_ms = 50\r\nretries = 10\r\n", milliseconds(50), 10, {}},
             Case{"timeout_ms=60000", milliseconds(60000), 3, {}},
             Case{"retries=1", milliseconds(500), 1, {}},
             Case{"timeout_ms=49\nretries=11\n", milliseconds(500), 3,
                  {"snmp.ini, строка 1: неверное значение timeout_ms=49" + timeoutRange,
                   "snmp.ini, строка 2: неверное значение retries=11" + retriesRange}},
             Case{"timeout_ms=60001", milliseconds(500), 3,
                  {"snmp.ini, строка 1: неверное значение timeout_ms=60001" + timeoutRange}},
             Case{"timeout_ms=2 s\nretries=-1\n", milliseconds(500), 3,
                  {"snmp.ini, строка 1: неверное значение timeout_ms=2 s" + timeoutRange,
                   "snmp.ini, строка 2: неверное значение retries=-1" + retriesRange}},
         }) {
        testing::TempFolder tmp;
        testing::WriteFileBytes(tmp / "snmp.ini", c.file);
        const LoadedSettings<SnmpSettings> loaded = LoadSnmpSettings(tmp.path());
        // The chrono comparison converts units, so milliseconds here can be checked against a
        // timeout kept in a finer unit.
        EXPECT_EQ(loaded.values.timeout, c.timeout) << c.file;
        EXPECT_EQ(loaded.values.retries, c.retries) << c.file;
        // Comparing whole lists fixes the number of messages and their order by line as well as
        // the wording.
        EXPECT_EQ(loaded.problems, c.problems) << c.file;
    }
}

TEST(SnmpSettings, TheDialogsRangeIsNamedInRussian) {
    EXPECT_EQ(SnmpTimingProblem(50, 0), "");
    EXPECT_EQ(SnmpTimingProblem(60000, 10), "");
    // The other argument stays valid in both loops, so the text can come only from the value being
    // varied.
    for (const long long ms : {49LL, 60001LL, -1LL})
        EXPECT_EQ(SnmpTimingProblem(ms, 3), "Время ожидания ответа должно быть целым числом от 50 до 60000 мс.") << ms;
    for (const long long retries : {-1LL, 11LL})
        EXPECT_EQ(SnmpTimingProblem(500, retries), "Число повторов должно быть целым числом от 0 до 10.") << retries;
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
