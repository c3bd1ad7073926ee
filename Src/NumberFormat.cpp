#include "NumberFormat.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <charconv>
#include <string>

namespace
{
// Parses a number at text[pos...]; returns the index after it, or pos when there is none.
size_t ParseAt(const std::string& text, size_t pos, double& value)
{
    size_t start = pos;
    bool negative = false;
    if (start < text.size() && (text[start] == '+' || text[start] == '-'))
    {
        negative = text[start] == '-';
        ++start;
    }
    // from_chars takes no sign of its own besides '-' and never a '+'.
    if (start < text.size() && (text[start] == '+' || text[start] == '-'))
        return pos;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    double parsed = 0.0;
    const auto result = std::from_chars(first, last, parsed, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument)
        return pos;
    if (result.ec == std::errc::result_out_of_range)
    {
        // Keep what wcstod gives: infinity on overflow, 0 on underflow.
        const std::string digits(first, result.ptr);
        const size_t exponent = digits.find_first_of("eE");
        const bool underflow = exponent != std::string::npos && exponent + 1 < digits.size() &&
                               digits[exponent + 1] == '-';
        parsed = underflow ? 0.0 : HUGE_VAL;
    }
    value = negative ? -parsed : parsed;
    return static_cast<size_t>(result.ptr - text.data());
}

bool IsSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}
} // namespace

wxString FormatNumber(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return wxString(buffer, result.ptr - buffer);
}

double ParseLeadingNumber(const wxString& text)
{
    double value = 0.0;
    ParseLeadingNumber(text, value);
    return value;
}

bool ParseLeadingNumber(const wxString& text, double& value)
{
    const std::string narrow = text.ToStdString(wxConvUTF8);
    size_t pos = 0;
    while (pos < narrow.size() && IsSpace(narrow[pos]))
        ++pos;
    return ParseAt(narrow, pos, value) != pos;
}

bool ParseNumber(const wxString& text, double& value)
{
    const std::string narrow = text.ToStdString(wxConvUTF8);
    size_t pos = 0;
    while (pos < narrow.size() && IsSpace(narrow[pos]))
        ++pos;
    double parsed = 0.0;
    size_t end = ParseAt(narrow, pos, parsed);
    if (end == pos)
        return false;
    while (end < narrow.size() && IsSpace(narrow[end]))
        ++end;
    if (end != narrow.size())
        return false;
    value = parsed;
    return true;
}

namespace
{
// Blanks a pasted number may carry at its ends: white space, also the no-break spaces.
bool IsBlank(wxUniChar c)
{
    const wxUniChar::value_type v = c.GetValue();
    return v == ' ' || (v >= '\t' && v <= '\r') || v == 0xA0 || v == 0x2007 || v == 0x202F;
}
} // namespace

bool ParseTypedNumber(const wxString& text, TypedNumber& number)
{
    number = TypedNumber();
    size_t first = 0;
    size_t last = text.length();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    if (first == last)
    {
        number.blank = true;
        return true;
    }
    // The digits, with a point for the separator, for a conversion that ignores the locale.
    std::string digits;
    digits.reserve(last - first);
    bool separator = false;
    size_t afterSeparator = 0;
    size_t significant = 0; // digits after the separator up to the last one that is not 0
    for (size_t i = first; i < last; ++i)
    {
        const wxUniChar::value_type c = text[i].GetValue();
        if (c >= '0' && c <= '9')
        {
            digits += static_cast<char>(c);
            if (separator && c != '0')
                significant = afterSeparator + 1;
            if (separator)
                ++afterSeparator;
        }
        else if ((c == '.' || c == ',') && !separator)
        {
            separator = true;
            digits += '.';
        }
        else
            return false;
    }
    if (digits.size() == (separator ? 1u : 0u))
        return false; // a separator alone
    // "1,250" is 1.25 where the comma is the decimal point and 1250 where it separates thousands:
    // a comma before exactly three digits is read as neither.
    if (separator && afterSeparator == 3 && text.find(',', first) < last)
        return false;
    double value = 0.0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed);
    if (result.ec == std::errc::result_out_of_range)
    {
        // Too many digits before the separator for a double, or only zeros up to a digit too small
        // for one.
        const size_t point = digits.find('.');
        const bool wide = digits.find_first_not_of('0') < (point == std::string::npos ? digits.size() : point);
        value = wide ? HUGE_VAL : 0.0;
    }
    else if (result.ec != std::errc() || result.ptr != digits.data() + digits.size())
        return false;
    number.value = value;
    number.separator = separator;
    number.decimals = significant;
    return true;
}

wxString FormatFixed(double value, int decimals)
{
    // to_chars never looks at the locale (wxString::FromCDouble does, through the C library).
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return wxString::Format("%g", value); // wider than any value a file holds
    return wxString(buffer, result.ptr - buffer);
}

int TruncateToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}
