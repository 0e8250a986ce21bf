#include <gtest/gtest.h>

#include "snmp/snmp_settings.h"
#include "support/temp_folder.h"

namespace kestal {
namespace {

TEST(SnmpSettings, DefaultsWithoutAFile) {
    testing::TempFolder tmp;
    const SnmpSettings settings = LoadSnmpSettings(tmp.path());
    EXPECT_EQ(settings.community, "tovask");
    EXPECT_EQ(settings.timeout, std::chrono::microseconds(500000));
    EXPECT_EQ(settings.retries, 3);
    EXPECT_EQ(settings.concurrentUnits, 1024);
}

TEST(SnmpSettings, ReadsTheCommunityLine) {
    struct Case { const char* file; const char* community; };
    const Case cases[] = {
        {"community=north7\n", "north7"},
        {"# station\r\n\r\n  community = south 2 \r\nother=x\n", "south 2"},
        {"; community=commented\n", "tovask"},
        {"community=\n", "tovask"},
        {"communityX=abc\ncommunity\n", "tovask"},
        {"community=a\ncommunity=b", "b"},
    };
    for (const Case& c : cases) {
        testing::TempFolder tmp;
        testing::WriteFileBytes(tmp / "snmp.ini", c.file);
        EXPECT_EQ(LoadSnmpSettings(tmp.path()).community, c.community) << c.file;
    }
}

TEST(SnmpSettings, ReadsHowManyUnitsAreAskedAtOnce) {
    struct Case { const char* file; int count; };
    for (const Case& c : {Case{"concurrent_units=8", 8}, Case{"concurrent_units = 256", 256},
                          Case{"concurrent_units=1", 1}, Case{"concurrent_units=16384", 16384},
                          Case{"concurrent_units=0", 1024}, Case{"concurrent_units=16385", 1024},
                          Case{"concurrent_units=-4", 1024}, Case{"concurrent_units=many", 1024}}) {
        testing::TempFolder tmp;
        testing::WriteFileBytes(tmp / "snmp.ini", c.file);
        EXPECT_EQ(LoadSnmpSettings(tmp.path()).concurrentUnits, c.count) << c.file;
    }
}

}  // namespace
}  // namespace kestal
