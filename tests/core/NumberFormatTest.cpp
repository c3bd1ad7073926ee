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

// What a user types into a number field is read as the number it shows, or not at all: never with
// a character left out ("1,5" as 15, "0x5" as 5, "1.2.5" as 1.25). Blanks around the number are
// ignored; a decimal comma is the decimal point; any other character, a second separator, a sign or
// an exponent makes the text no number.
TEST(NumberFormat, TypedNumberIsReadWholeOrNotAtAll)
{
    struct
    {
        const char* text;
        bool ok;
        double value;
        bool separator;
        size_t decimals;
    } cases[] = {
        {"0,5", true, 0.5, true, 1},      {"1.25", true, 1.25, true, 2},   {"0.150", true, 0.15, true, 2},
        {".5", true, 0.5, true, 1},       {"5.", true, 5, true, 0},        {"5.000", true, 5, true, 0},
        {"99999", true, 99999, false, 0}, {" 12 ", true, 12, false, 0},    {"\t1,5\n", true, 1.5, true, 1},
        {"007", true, 7, false, 0},       {"1,000", false, 0, false, 0},    {"1.2.5", false, 0, false, 0},
        {"1..5", false, 0, false, 0},     {"1,2,5", false, 0, false, 0},   {"1,5.0", false, 0, false, 0},
        {"1.5,0", false, 0, false, 0},    {"0x5", false, 0, false, 0},     {"1 5", false, 0, false, 0},
        {"-1", false, 0, false, 0},       {"+1", false, 0, false, 0},      {"1e3", false, 0, false, 0},
        {"12a", false, 0, false, 0},      {".", false, 0, false, 0},       {",", false, 0, false, 0},
        {"inf", false, 0, false, 0},      {"nan", false, 0, false, 0},     {"1'000", false, 0, false, 0},
        {"1,250", false, 0, false, 0},    {"1.250", true, 1.25, true, 2},  {"1,2500", true, 1.25, true, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        TypedNumber number;
        number.value = -7;
        EXPECT_EQ(ParseTypedNumber(c.text, number), c.ok);
        EXPECT_FALSE(number.blank);
        EXPECT_EQ(number.value, c.value);
        EXPECT_EQ(number.separator, c.separator);
        EXPECT_EQ(number.decimals, c.decimals);
    }
    // Non-ASCII: the no-break spaces a paste carries are blanks; other digits and separators are
    // no part of a number typed here.
    for (const wchar_t* text : {L"\u00a02.5\u202f", L"\u0662", L"\uff12", L"1\u066b5", L"1\u00a0000"})
    {
        TypedNumber number;
        const bool ok = ParseTypedNumber(wxString(text), number);
        EXPECT_EQ(ok, text[0] == L'\u00a0') << wxString(text);
        EXPECT_EQ(number.value, ok ? 2.5 : 0.0) << wxString(text);
    }
    // An empty or blank text holds no number: the field says what it stands for.
    for (const char* blank : {"", "  ", "\t"})
    {
        TypedNumber number;
        EXPECT_TRUE(ParseTypedNumber(blank, number));
        EXPECT_TRUE(number.blank);
        EXPECT_EQ(number.value, 0.0);
    }
    // Beyond double's range, or below its least step: infinity, or 0 with all its decimals counted.
    TypedNumber number;
    ASSERT_TRUE(ParseTypedNumber("1" + wxString('0', 400), number));
    EXPECT_TRUE(std::isinf(number.value));
    ASSERT_TRUE(ParseTypedNumber("0," + wxString('0', 400) + "1", number));
    EXPECT_EQ(number.value, 0.0);
    EXPECT_EQ(number.decimals, 401u);
}
