#include "NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(NumberFormat, FormatIsShortestRoundTrip)
{
    struct
    {
        double value;
        const char* text;
    } cases[] = {{13.3, "13.3"}, {0.9, "0.9"}, {1.4, "1.4"}, {40, "40"}, {-2.5, "-2.5"}, {0, "0"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatNumber(c.value), c.text);
    for (double v : {0.1 + 0.2, 1.0 / 3.0, 1e-300, 123456789.123456789})
    {
        double back = 0;
        ASSERT_TRUE(ParseNumber(FormatNumber(v), back)) << FormatNumber(v);
        EXPECT_EQ(back, v);
    }
}

TEST(NumberFormat, ParseWholeText)
{
    struct
    {
        const char* text;
        bool ok;
        double value;
    } cases[] = {{"13.3", true, 13.3},  {" 2.5 ", true, 2.5}, {"-1e2", true, -100}, {"+4", true, 4},
                 {"13,3", false, 0},    {"", false, 0},       {"abc", false, 0},    {"1.5x", false, 0},
                 {"--1", false, 0},     {"+-1", false, 0},    {".5", true, 0.5}};
    for (const auto& c : cases)
    {
        double value = -7;
        EXPECT_EQ(ParseNumber(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : -7) << c.text;
    }
}

TEST(NumberFormat, LeadingNumberStopsAtFirstForeignCharacter)
{
    EXPECT_EQ(ParseLeadingNumber("  12.5abc"), 12.5);
    EXPECT_EQ(ParseLeadingNumber("12,5"), 12);
    EXPECT_EQ(ParseLeadingNumber("x12"), 0);
    EXPECT_EQ(ParseLeadingNumber(""), 0);
    EXPECT_TRUE(std::isinf(ParseLeadingNumber("1e999")));
    EXPECT_EQ(ParseLeadingNumber("1e-999"), 0);
}
