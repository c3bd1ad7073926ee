/*
 * Lays out and renders one chamber's normalization report as an A4 PDF measured in mm. Arrange
 * first fixes the page and height of every column-title line, table row, result line and graph,
 * without drawing anything. Build then writes the fixed header and settings block on page 1 and
 * walks that layout, adding pages only as the next part needs them. The graph is painted by the
 * caller's GraphPainter into a transparent wxImage, which is placed at the reserved spot.
 * ExportToPdf builds the bytes first and writes the file only when building succeeded.
 */
#include "ChamberReport.h"

#include "Calculation.h"
#include "Configuration.h"
#include "ForceUnits.h"
#include "NumberFormat.h"
#include "PdfDocument.h"
#include "ReplacingFile.h"
#include "graph/QelGraphicsContextDC_GraphicsContext.h"

#include <wx/graphics.h>
#include <wx/image.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{
const wxString Title = "Vantrel - Normalization report";

// The layout in mm. Y0 is the line below the settings table.
constexpr double Y0 = 80;
constexpr double RowHeight = 5;
constexpr double PageHeight = 297;
// Rows and the result line stay above the page's 10-mm bottom margin.
constexpr double BottomLimit = PageHeight - 10;
// Where a continuation page starts: the top margin plus one row.
constexpr double ContinuationTop = 15;
// The graph's picture is 180 x 85 mm at one pixel per point.
constexpr double ImageWidthMm = 180;
constexpr double ImageHeightMm = 85;
// Text boxes of the description and the user.
constexpr double TextBoxWidth = 60;
constexpr double TextBoxHeight = 20;
constexpr double LabelSpread = 1.1;
constexpr double ValueShare = 0.25;

// "%.2f", or an empty cell for a value of exactly 0.
wxString CellText(double value)
{
    return value == 0.0 ? wxString() : FormatFixed(value, 2);
}
} // namespace

ChamberReport::Layout ChamberReport::Arrange(int rows, double imageHeight)
{
    Layout layout;
    layout.pages = 1;
    double y = Y0 + 15;
    layout.titles.push_back({1, y});
    // Rows follow the titles in 5-mm steps, so row i stands at 95 + 5(i + 1) mm. With 15 rows the
    // last row is at 170, the result at 185 and the graph heading at 200, and an 85-mm picture
    // ends at 295, still on page 1. A 16th row pushes the picture's end to 300, so the graph moves
    // to page 2.
    for (int i = 0; i < rows; ++i)
    {
        y += RowHeight;
        // A row stays on the page only if one more row would still fit above 287 mm. Page 1
        // therefore takes rows down to 280 mm (37 rows), and each continuation page restarts at 20
        // mm, below titles at 15.
        if (y + RowHeight > BottomLimit)
        {
            ++layout.pages;
            layout.titles.push_back({layout.pages, ContinuationTop});
            y = ContinuationTop + RowHeight;
        }
        layout.rows.push_back({layout.pages, y});
    }
    // Result 15 mm below the last row (below the titles without rows), graph heading 15 mm lower,
    // picture 10 mm below its heading.
    double result = y + 15;
    if (result + RowHeight > BottomLimit)
    {
        ++layout.pages;
        result = ContinuationTop;
    }
    layout.result = {layout.pages, result};
    double heading = result + 15;
    // The picture only has to end within the full 297-mm page, not above the bottom margin. When
    // it would not, the heading and picture open a new page at 15 and 25 mm.
    if (heading + 10 + imageHeight > PageHeight)
    {
        ++layout.pages;
        heading = ContinuationTop;
    }
    layout.graphHeading = {layout.pages, heading};
    layout.image = {layout.pages, heading + 10};
    return layout;
}

int ChamberReport::ImageWidth(double scale)
{
    return static_cast<int>(ImageWidthMm * scale);
}

int ChamberReport::ImageHeight(double scale)
{
    return static_cast<int>(ImageHeightMm * scale);
}

int ChamberReport::ExportToPdf(const wxString& path, int chamber, const Configuration& configuration,
                               const Calculation& calculation, const GraphPainter& drawGraph,
                               const wxString& iconFile, const wxDateTime& now)
{
    std::string bytes;
    // The && short-circuits, so a failed Build never reaches WriteWhole.
    return Build(bytes, chamber, configuration, calculation, drawGraph, iconFile, now) &&
                   ReplacingFile::WriteWhole(path, bytes).Ok()
               ? 0
               : 1;
}

bool ChamberReport::Build(std::string& bytes, int chamber, const Configuration& configuration,
                          const Calculation& calculation, const GraphPainter& drawGraph, const wxString& iconFile,
                          const wxDateTime& now)
{
    const bool milliNewton = configuration.IsForceInMilliNewton();

    PdfDocument pdf(wxPORTRAIT, "mm", wxPAPER_A4);
    pdf.Open();
    pdf.SetCreationDate(now);
    pdf.SetCreator(configuration.user);
    pdf.SetSubject(configuration.description);
    pdf.SetTitle(Title);
    pdf.AddPage(wxPORTRAIT, wxPAPER_A4);

    // A missing icon leaves its corner empty; the report stands without it.
    pdf.Image(iconFile, 5, 5, 25, 25, wxEmptyString);

    pdf.SetFont("Helvetica", "", 15);
    pdf.SetXY(35, 19);
    pdf.Write(-1, Title);

    pdf.SetFont("Times-Roman", "", 5);
    const wxString date = now.FormatISOCombined(' ');
    // Right-aligned: x is the page width less the right margin less the date's width, 5 mm from
    // the top.
    pdf.SetXY(pdf.GetPageWidth() - pdf.GetRightMargin() - pdf.GetStringWidth(date), 5);
    pdf.Write(-1, date);

    pdf.SetFont("Times-Roman", "", 12);
    pdf.SetXY(10, 42);
    pdf.Write(-1, wxString::Format("Chamber: %d", chamber));

    pdf.SetXY(100, 55);
    pdf.SetFont("Times-Roman", "", 12);
    pdf.Write(-1, "Description");
    pdf.SetXY(100, 60);
    pdf.SetFont("Times-Roman", "", 10);
    pdf.TextBox(TextBoxWidth, TextBoxHeight, configuration.description, PdfAlign::Left, PdfAlign::Top, 0);

    // The user's box stops at the right margin rather than run off the paper.
    pdf.SetXY(161, 55);
    pdf.SetFont("Times-Roman", "", 12);
    pdf.Write(-1, "User");
    pdf.SetXY(161, 60);
    pdf.SetFont("Times-Roman", "", 10);
    // On A4, 210 mm wide, a 10-mm right margin would give 39 mm instead of 60.
    const double userWidth = std::min(TextBoxWidth, pdf.GetPageWidth() - pdf.GetRightMargin() - 161);
    pdf.TextBox(userWidth, TextBoxHeight, configuration.user, PdfAlign::Left, PdfAlign::Top, 0);

    pdf.SetFont("Times-Roman", "", 12);
    pdf.SetXY(10, 55);
    pdf.Write(-1, "Normalization settings");

    pdf.SetFont("Times-Roman", "", 10);
    const wxString labels[] = {"Tissue length (mm)", "Target pressure (kPa)", "Normalization factor",
                               wxString::FromUTF8("Wire or pin diameter (\xC2\xB5m)")};
    const double values[] = {configuration.eyePiece, configuration.targetPressure, configuration.ic,
                             configuration.wireOrPinDiameter};
    double widest = 0;
    for (const wxString& label : labels)
        widest = std::max(widest, pdf.GetStringWidth(label));
    // Each label cell is 1.1 times the widest label and each value cell a quarter of that, so the
    // values line up in one column.
    const double labelWidth = LabelSpread * widest;
    for (int j = 0; j < 4; ++j)
    {
        pdf.SetXY(15, 60 + 5 * j);
        pdf.Cell(labelWidth, 0, labels[j]);
        pdf.Cell(ValueShare * labelWidth, 0, FormatFixed(values[j], 2));
    }

    pdf.SetFont("Times-Roman", "", 12);
    pdf.SetXY(10, Y0 + 10);
    pdf.Write(-1, "Micrometer readings");

    pdf.SetFont("Times-Roman", "", 10);
    const wxString titles[] = {"Micrometer", "IC", milliNewton ? "Force (mN)" : "Force (g)", "Resting Wall Tension",
                               "ERTP"};
    widest = 0;
    for (const wxString& title : titles)
        widest = std::max(widest, pdf.GetStringWidth(title));
    // All five table columns share one width: 1.1 times the widest title.
    const double cw = LabelSpread * widest;

    // Bounded as in GetCompleteReading: points still in m_IC whose readings were deleted since the
    // last Calculate are not listed.
    const int n = static_cast<int>(std::min(calculation.m_IC.size(), calculation.m_Readings.size()));
    // The n + 1 rows are the zero point plus n points, so layout.rows[i] matches point i below.
    // The picture height goes through ImageHeight and back to mm, so the room reserved is that of
    // the whole-pixel picture actually placed.
    const Layout layout = Arrange(n + 1, ImageHeight(pdf.GetScaleFactor()) / pdf.GetScaleFactor());
    int page = 1;
    // page counts the pages added so far. turnTo appends blank pages up to target, so each part
    // lands on the page Arrange gave it and no page is added twice.
    auto turnTo = [&](int target) {
        for (; page < target; ++page)
            pdf.AddPage(wxPORTRAIT, wxPAPER_A4);
    };
    auto columnTitles = [&](double y) {
        pdf.SetXY(15, y);
        for (const wxString& title : titles)
            pdf.Cell(cw, 0, title);
    };

    columnTitles(layout.titles.front().y);
    for (int i = 0; i <= n; ++i)
    {
        const Place& place = layout.rows[i];
        if (place.page > page)
        {
            // A table that goes on to another page repeats its column titles there.
            turnTo(place.page);
            // Arrange adds one title line per page the table reaches, in order, so titles[page -
            // 1] belongs to this page.
            columnTitles(layout.titles[place.page - 1].y);
        }
        pdf.SetXY(15, place.y);
        const CompleteReading point = calculation.GetCompleteReading(i);
        // %-6d pads the whole micrometer value to six places, left-aligned; only the zero point
        // carries the (X0) tag.
        pdf.Cell(cw, 0, wxString::Format("%-6d %s", TruncateToInt(point.micrometer), i == 0 ? "(X0)" : ""));
        pdf.Cell(cw, 0, CellText(point.IC));
        pdf.Cell(cw, 0, CellText(milliNewton ? point.force : point.force * kGramsPerMilliNewton));
        pdf.Cell(cw, 0, CellText(point.T));
        pdf.Cell(cw, 0, CellText(point.P));
    }

    turnTo(layout.result.page);
    pdf.SetXY(10, layout.result.y);
    pdf.SetFont("Times-Roman", "", 12);
    // Only Success prints a micrometer setting; Extrapolated, NoConvergence and None all print NO
    // RESULT.
    pdf.Write(-1, calculation.m_Status == NormalizationStatus::Success
                      ? wxString::Format("Normalization preload. Set micrometer to %d", TruncateToInt(calculation.m_X1))
                      : wxString("Normalization preload. NO RESULT"));

    const double k = pdf.GetScaleFactor();
    turnTo(layout.graphHeading.page);
    pdf.SetXY(10, layout.graphHeading.y);
    pdf.SetFont("Times-Roman", "", 12);
    pdf.Write(-1, "Graph");
    // The picture's top left is taken 10 mm below the current line after the heading.
    pdf.SetXY(10, pdf.GetY() + 10);
    const double x = pdf.GetX();
    const double y = pdf.GetY();

    const int w = ImageWidth(k);
    const int h = ImageHeight(k);
    wxImage image(w, h);
    image.SetAlpha();
    // SetAlpha adds an alpha channel, and zeroing it makes every pixel transparent, so areas the
    // painter leaves alone do not cover the page.
    std::memset(image.GetAlpha(), 0, static_cast<size_t>(w) * h);
    {
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
        // Without a context or a painter, the picture stays fully transparent and is still placed.
        if (gc && drawGraph)
        {
            QelGraphicsContextDC_GraphicsContext dc(gc.get(), wxRect(0, 0, w, h), false);
            drawGraph(&dc);
        }
        // Deleting the context completes the drawing into the image.
    }
    pdf.Image("Graph", image, x, y, 0, 0);

    return pdf.SaveToBytes(bytes);
}
