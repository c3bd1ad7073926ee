#include "NumberFormat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>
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

// Files hold "%.2f" numbers with a decimal point on every machine: the same digits as printf in the
// C locale, also while a decimal-comma locale is in force.
TEST(NumberFormat, FixedDecimalsIgnoreTheLocale)
{
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    struct
    {
        double value;
        const char* text;
    } cases[] = {{12.3456, "12.35"}, {1.5, "1.50"}, {-10000, "-10000.00"}, {0.125, "0.12"}, {0.375, "0.38"},
                 {205.66370606, "205.66"}, {-0.001, "-0.00"}, {1e9, "1000000000.00"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatFixed(c.value, 2), c.text) << c.value;
    EXPECT_EQ(FormatFixed(2.5, 0), "2");
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_TRUE(german) << "de_DE.UTF-8 is not installed: the locale half of this test did not run";
}

// Micrometers are written as whole numbers cut toward zero; values from a damaged file beyond int's
// range must not reach an undefined conversion.
TEST(NumberFormat, TruncationToIntStaysDefined)
{
    struct
    {
        double value;
        int expected;
    } cases[] = {{234.9, 234},       {-234.9, -234},     {-10000, -10000},  {1e12, std::numeric_limits<int>::max()},
                 {-1e12, std::numeric_limits<int>::min()}, {std::nan(""), 0}, {0.99, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(TruncateToInt(c.value), c.expected) << c.value;
}

TEST(NumberFormat, LeadingNumberLeavesValueWithoutOne)
{
    double value = 7;
    EXPECT_FALSE(ParseLeadingNumber(" mm", value));
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(ParseLeadingNumber(" 1.25 mm", value));
    EXPECT_EQ(value, 1.25);
}
