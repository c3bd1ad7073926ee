/*
 * Turns one chamber's calculated points into a semicolon-separated table and writes it out. Text
 * builds the table as UTF-8 through Calculation::GetCompleteReading, and Export writes that string
 * with ReplacingFile::WriteWhole and maps the outcome to 0 or 1.
 */
#include "ChamberCsv.h"

#include "Calculation.h"
#include "Configuration.h"
#include "ForceUnits.h"
#include "NumberFormat.h"
#include "ReplacingFile.h"

namespace
{
const char* const kLineEnd = "\r\n";
} // namespace

std::string ChamberCsv::Text(const Configuration& configuration, const Calculation& calculation)
{
    const bool milliNewton = configuration.IsForceInMilliNewton();
    std::string text;
    if (calculation.HasZeroPoint() && !calculation.m_IC.empty())
    {
        text += wxString::Format("%s;%s;%s;%s;%s", "Micrometer", "IC", milliNewton ? "Force(mn)" : "Force(g)",
                                 "Resting Wall Tension", "ERTP")
                    .utf8_string();
        text += kLineEnd;
        // GetCompleteReading accepts an index only up to both sizes, so with 3 calculated points
        // and 5 readings held, the loop writes 4 lines: the zero point and points 1 to 3.
        const size_t n = std::min(calculation.m_IC.size(), calculation.m_Readings.size());
        for (size_t i = 0; i <= n; ++i)
        {
            const CompleteReading point = calculation.GetCompleteReading(static_cast<int>(i));
            // Forces are held in mN and are converted to grams only for the written cell.
            const double force = configuration.IsForceInMilliNewton() ? point.force : point.force * kGramsPerMilliNewton;
            text += wxString::Format("%d;%s;%s;%s;%s", TruncateToInt(point.micrometer), FormatFixed(point.IC, 2),
                                     FormatFixed(force, 2), FormatFixed(point.T, 2), FormatFixed(point.P, 2))
                        .utf8_string();
            text += kLineEnd;
        }
    }
    return text;
}

int ChamberCsv::Export(const wxString& path, const Configuration& configuration, const Calculation& calculation)
{
    return ReplacingFile::WriteWhole(path, Text(configuration, calculation)).Ok() ? 0 : 1;
}
