#pragma once

#include <wx/string.h>

// Numbers in every file Vantrel writes or reads use the decimal point, whatever the user's
// locale, so that a file saved on one machine loads on another.

// Shortest text that reads back as the same double ("13.3", "0.9", "1e-07").
wxString FormatNumber(double value);

// Parses the number at the start of text, after leading white space, as wcstod would in the C
// locale; stops at the first character that does not belong to it. No number gives 0.
double ParseLeadingNumber(const wxString& text);

// Parses the number at the start of text as above into value; false, and value untouched, when
// text does not start with one.
bool ParseLeadingNumber(const wxString& text, double& value);

// Parses text that holds exactly one number (surrounding white space allowed).
bool ParseNumber(const wxString& text, double& value);

// A number as a user types it into a number field, read in one pass: blanks at both ends are
// ignored; what remains is digits with at most one decimal separator, a point or a comma (the
// decimal comma is the decimal point it means, except before exactly three digits, where it may
// separate thousands: "1,250" is refused), and at least one digit (".5" is 0.5, "5." is 5).
// No sign, exponent, thousands separator, inner blank or other character; no locale is consulted.
struct TypedNumber
{
    bool blank = false;     // the text holds nothing but blanks (then value is 0)
    double value = 0.0;     // infinity for a number beyond double's range
    bool separator = false; // a decimal separator was typed
    size_t decimals = 0;    // digits after the separator, trailing zeros not counted
};

// Reads text as above into number; false, and number as default-constructed, when it is not such a
// number.
bool ParseTypedNumber(const wxString& text, TypedNumber& number);

// Fixed-point text with the given number of decimals, as printf's "%.*f" does in the C locale.
wxString FormatFixed(double value, int decimals);

// value truncated toward zero to an int, as a C cast does for values in range; values beyond
// int's range give its limits, NaN gives 0 (a cast would be undefined there).
int TruncateToInt(double value);
