#pragma once

#include <wx/datetime.h>
#include <wx/string.h>

#include <functional>
#include <string>
#include <vector>

class Calculation;
class Configuration;
class QelGraphicsContextDC;

// One chamber's A4 PDF report: header with icon, title and date, the chamber, its description and
// user, the normalization settings, the table of points, the result line and the graph.
class ChamberReport
{
public:
    // A place on the report: page (1 = the first) and y in mm from the page's top.
    struct Place
    {
        int page;
        double y;
    };

    // Where the parts below the settings go for a table of rows points. Up to 15 rows (the zero
    // point and 14 readings) everything stands on the first page as the report has always laid it
    // out. Longer tables keep their 5-mm rows: rows that would reach the bottom margin go on under
    // repeated column titles on the next page, the result line follows the last row, and a graph
    // that would leave the paper starts the next page instead.
    struct Layout
    {
        std::vector<Place> titles; // column titles, one per page the table spans
        std::vector<Place> rows;
        Place result;
        Place graphHeading;
        Place image;
        int pages;
    };
    static Layout Arrange(int rows, double imageHeight);

    // The graph's picture size in pixels at the report's scale factor (points per mm).
    static int ImageWidth(double scale);
    static int ImageHeight(double scale);

    // Draws the chamber's graph into the report's picture (report mode, the context's rectangle).
    using GraphPainter = std::function<void(QelGraphicsContextDC*)>;

    // Builds the report of the calculation as it stands (no recalculation) into bytes, the whole
    // PDF file. now is the creation date shown; iconFile the picture for the header (left out when
    // it cannot be read). False when the document could not be made.
    static bool Build(std::string& bytes, int chamber, const Configuration& configuration,
                      const Calculation& calculation, const GraphPainter& drawGraph, const wxString& iconFile,
                      const wxDateTime& now);
    // Builds the report and writes it to path. Returns 0 when the whole file was written and 1 when
    // making or writing it failed; the file that was there before is then kept.
    static int ExportToPdf(const wxString& path, int chamber, const Configuration& configuration,
                           const Calculation& calculation, const GraphPainter& drawGraph, const wxString& iconFile,
                           const wxDateTime& now);
};
