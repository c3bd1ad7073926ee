#pragma once

#include <wx/string.h>

#include <string>

class Calculation;
class Configuration;

// One chamber's points as a semicolon-separated table for spreadsheets.
class ChamberCsv
{
public:
    // The table: a header and one line per calculated point 0 .. N, each line ending in CR LF;
    // empty without a zero point or calculated points.
    static std::string Text(const Configuration& configuration, const Calculation& calculation);

    // Writes (or replaces) path with the table. Returns 0 when the whole file was written, 1 when
    // writing it failed; the file that was there before is then kept.
    static int Export(const wxString& path, const Configuration& configuration, const Calculation& calculation);
};
