/*
 * Checks the small text helpers: reading a leading number, splitting a file into lines and joining
 * lines again. Failure is an empty optional, which keeps it apart from a real 0 or an empty file.
 */
#include <gtest/gtest.h>

#include "platform/text_file.h"
#include "support/temp_folder.h"

namespace kestal {
namespace {

TEST(TextFile, ParseLeadingIntFollowsStrtol) {
    struct Case { const char* text; std::optional<int> value; };
    // Text after the digits is ignored, but a number one past either int limit gives no value
    // instead of a clamped one.
    const Case cases[] = {
        {"42", 42},          {"  -7", -7},  {"+3", 3},        {"12abc", 12},
        {"\t5 6", 5},        {"", {}},      {"abc", {}},      {" ", {}},
        {"2147483647", 2147483647},         {"2147483648", {}}, {"-2147483649", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseLeadingInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(TextFile, ReadLinesDropsLineEndsAndTrailingCr) {
    testing::TempFolder tmp;
    testing::WriteFileBytes(tmp / "f.ini", "a\r\nb\n\r\nlast");
    auto lines = ReadLines(tmp / "f.ini");
    ASSERT_TRUE(lines);
    // The empty line stays, and the last line counts without a line end.
    EXPECT_EQ(*lines, (std::vector<std::string>{"a", "b", "", "last"}));
    EXPECT_FALSE(ReadLines(tmp / "missing.ini"));
    EXPECT_EQ(JoinLines({"x", "y"}, "\r\n"), "x\r\ny\r\n");
}

}  // namespace
}  // namespace kestal
