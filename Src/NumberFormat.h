#pragma once

#include <wx/string.h>

// Numbers in every file Vantrel writes or reads use the decimal point, whatever the user's
// locale, so that a file saved on one machine loads on another.

// Shortest text that reads back as the same double ("13.3", "0.9", "1e-07").
wxString FormatNumber(double value);

// Parses the number at the start of text, after leading white space, as wcstod would in the C
// locale; stops at the first character that does not belong to it. No number gives 0.
double ParseLeadingNumber(const wxString& text);

// Parses text that holds exactly one number (surrounding white space allowed).
bool ParseNumber(const wxString& text, double& value);
