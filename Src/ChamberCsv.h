#pragma once

#include <wx/string.h>

class Calculation;
class Configuration;

// One chamber's points as a semicolon-separated table for spreadsheets.
class ChamberCsv
{
public:
    // Writes (or replaces) path with a header and one line per calculated point 0 .. N, each line
    // ending in CR LF; without a zero point or calculated points the file is written empty.
    // Returns 0 when the file was written, 1 when writing it failed.
    static int Export(const wxString& path, const Configuration& configuration, const Calculation& calculation);
};
