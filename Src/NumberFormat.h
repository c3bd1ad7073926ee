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

// Fixed-point text with the given number of decimals, as printf's "%.*f" does in the C locale.
wxString FormatFixed(double value, int decimals);

// value truncated toward zero to an int, as a C cast does for values in range; values beyond
// int's range give its limits, NaN gives 0 (a cast would be undefined there).
int TruncateToInt(double value);
