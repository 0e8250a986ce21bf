#include "model/unit_address.h"

#include <gtest/gtest.h>

namespace kestal {
namespace {

struct AddressCase {
    const char* text;
    bool valid;
    const char* host;
    uint16_t port;
};

// One rule for the add dialog, the model query and every request: before, the first two took
// " 1.2.3.4x" and "-1.2.3.4" by the rules of strtol, and the dialog saved units that were never asked.
TEST(UnitAddress, OneRuleForEveryUser) {
    const AddressCase cases[] = {
        {"10.0.0.1", true, "10.0.0.1", 161},
        {"127.0.0.1:16161", true, "127.0.0.1", 16161},
        {"255.255.255.255:65535", true, "255.255.255.255", 65535},
        {"0.0.0.0:1", true, "0.0.0.0", 1},
        {" 1.2.3.4", false, "", 0},
        {"1.2.3.4x", false, "", 0},
        {" 1.2.3.4x", false, "", 0},
        {"-1.2.3.4", false, "", 0},
        {"+1.2.3.4", false, "", 0},
        {"1.2.3", false, "", 0},
        {"1.2.3.4.5", false, "", 0},
        {"256.1.1.1", false, "", 0},
        {"01.2.3.4", false, "", 0},
        {"1.2.3.4 ", false, "", 0},
        {"1.2.3.4:0", false, "", 0},
        {"1.2.3.4:65536", false, "", 0},
        {"1.2.3.4:", false, "", 0},
        {"1.2.3.4:+1", false, "", 0},
        {"1.2.3.4:16x", false, "", 0},
        {"1.2.3.4:161:1", false, "", 0},
        {"localhost", false, "", 0},
        {"udp:1.2.3.4", false, "", 0},
        {"", false, "", 0},
    };
    for (const AddressCase& c : cases) {
        const std::optional<UnitEndpoint> parsed = ParseUnitAddress(c.text);
        ASSERT_EQ(parsed.has_value(), c.valid) << '"' << c.text << '"';
        if (!parsed) continue;
        EXPECT_EQ(parsed->host, c.host) << c.text;
        EXPECT_EQ(parsed->port, c.port) << c.text;
    }
}

}  // namespace
}  // namespace kestal
