/*
 * Reads a table of typed texts with ReadTypedLimit and compares the fault of each and, for the
 * accepted ones, the number.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/limit_rules.h"

namespace kestal {
namespace {

using Fault = TypedLimit::Fault;

TEST(TypedLimit, IsTheWholeTextWithADotOrACommaOrItsFaultIsNamed) {
    struct Case {
        std::string text;
        double value;
        Fault fault;
    };
    // A text must be a number to its last character before its size matters: 1e999 is out of
    // range, but 1e999x is no number. A comma works with an exponent too: -0,5e1 is -0.5 times 10,
    // so -5.
    const Case cases[] = {
        {"1,5", 1.5, Fault::kNone},         {"1.5", 1.5, Fault::kNone},        {"-7", -7, Fault::kNone},
        {"1e3", 1000, Fault::kNone},        {"+3", 3, Fault::kNone},           {" 2,25 ", 2.25, Fault::kNone},
        {"-0,5e1", -5, Fault::kNone},       {"1,5x", 0, Fault::kNotANumber},   {"abc", 0, Fault::kNotANumber},
        {"", 0, Fault::kNotANumber},        {"-", 0, Fault::kNotANumber},      {",", 0, Fault::kNotANumber},
        {"1,2,3", 0, Fault::kNotANumber},   {"1.2,3", 0, Fault::kNotANumber},  {"+-1", 0, Fault::kNotANumber},
        {"1 5", 0, Fault::kNotANumber},     {"nan", 0, Fault::kNotANumber},    {"1e999x", 0, Fault::kNotANumber},
        {"1e999", 0, Fault::kOutOfRange},   {"-1e999", 0, Fault::kOutOfRange}, {"inf", 0, Fault::kOutOfRange},
    };
    for (const Case& c : cases) {
        const TypedLimit read = ReadTypedLimit(c.text);
        EXPECT_EQ(read.fault, c.fault) << c.text;
        // The 0 in the rows with a fault is not compared.
        if (c.fault == Fault::kNone) EXPECT_EQ(read.value, c.value) << c.text;
    }
}

}  // namespace
}  // namespace kestal
