// The chamber's PDF report as poppler and qpdf read it: document information, every element at its
// place, the tables' cells, the result line, the graph's picture, long tables over more pages, and
// a failed write reported. Page 1 of a typical report is rendered into the build tree to look at.
#include "ChamberReport.h"
#include "ChamberSetup.h"
#include "FileSizeLimit.h"
#include "PdfDocument.h"
#include "PdfReader.h"
#include "TempHome.h"
#include "graph/Controller.h"

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/image.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

using PdfReader::PointsPerMm;

namespace
{
const wxString OutputDir = VANTREL_PDF_OUTPUT_DIR;

class ChamberReportTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { wxInitAllImageHandlers(); }

    void SetUp() override
    {
        // An icon file like the application's own.
        wxImage icon(32, 32);
        icon.SetRGB(wxRect(0, 0, 32, 32), 30, 90, 160);
        m_icon = m_home.Path() + "/brisol.ico";
        ASSERT_TRUE(icon.SaveFile(m_icon, wxBITMAP_TYPE_ICO));
    }

    // Exports the chamber as chamber page 2 with the graph drawn as the graph window draws it.
    std::string Export(ChamberSetup& chamber, const std::string& name, int expected = 0)
    {
        const std::string path = m_home.Path() + "/" + name;
        const Calculation& calc = chamber.calculation;
        const GraphStyle style{wxFont(wxFontInfo(10).Family(wxFONTFAMILY_SWISS)), *wxWHITE, *wxBLACK};
        const auto draw = [&calc, &style](QelGraphicsContextDC* dc) { Controller::DrawAll(dc, calc, style); };
        EXPECT_EQ(ChamberReport::ExportToPdf(path, 2, chamber.configuration, calc, draw, m_icon, Now), expected);
        return path;
    }

    const wxDateTime Now{5, wxDateTime::Mar, 2024, 14, 7, 9};
    TempHome m_home;
    wxString m_icon;
};

// A word's left edge and baseline in mm (poppler puts the box's bottom a 0.217-size descent below
// the baseline for these fonts).
double Left(const PdfReader::Word& w)
{
    return w.xMin / PointsPerMm;
}
double Baseline(const PdfReader::Word& w, double sizePt)
{
    return (w.yMax - 0.217 * sizePt) / PointsPerMm;
}
// The baseline of text placed at y (mm) in a font of sizePt.
double BaselineAt(double y, double sizePt)
{
    return y + 0.3 * sizePt / PointsPerMm;
}

// Every element where the report puts it, with its font size, and the cells' contents.
TEST_F(ChamberReportTest, ElementsStandAtTheirPlaces)
{
    ChamberSetup chamber;
    chamber.configuration.description = "Rat mesenteric artery, third branch, segment two of a long description";
    chamber.configuration.user = "Dr. Annemarie Schwarzenberger, Lab 4";
    chamber.With(1000, 0.5, ChamberSetup::Rising);
    ASSERT_EQ(chamber.calculation.m_Status, NormalizationStatus::Success);
    const int R = 7; // zero point and six calculated readings
    const std::string path = Export(chamber, "report.pdf");

    std::string report;
    EXPECT_TRUE(PdfReader::QpdfCheck(path, &report)) << report;
    auto info = PdfReader::Info(path);
    EXPECT_EQ(info["Title"], "Vantrel - Normalization report");
    EXPECT_EQ(info["Subject"], chamber.configuration.description.ToStdString());
    EXPECT_EQ(info["Creator"], chamber.configuration.user.ToStdString());
    EXPECT_EQ(info["CreationDate"].substr(0, 19), "2024-03-05T14:07:09");
    EXPECT_EQ(info["Pages"], "1");

    const auto pages = PdfReader::Words(path);
    ASSERT_EQ(pages.size(), 1u);
    const PdfReader::Page& page = pages[0];

    // The cell widths as the report measures them.
    PdfDocument measure;
    measure.SetFont("Times-Roman", "", 10);
    const double labelWidth = 1.1 * measure.GetStringWidth(wxString::FromUTF8("Wire or pin diameter (µm)"));
    const double cw = 1.1 * measure.GetStringWidth("Resting Wall Tension");

    struct Case
    {
        const char* line; // how the element's line begins
        double size;      // pt
        double x, y; // mm, where the element is placed
    };
    // Cells start one cell margin (1 mm) inside; x < 0: not checked.
    const Case cases[] = {
        {"Vantrel - Normalization report", 15, 35, 19},
        {"2024-03-05 14:07:09", 5, -1, 5},
        {"Chamber: 2", 12, 10, 42},
        {"Normalization settings", 12, 10, 55},
        {"Description", 12, 100, 55},
        {"User", 12, 161, 55},
        {"Tissue length (mm) 2.00", 10, 16, 60},
        {"2.00", 10, 16 + labelWidth, 60},
        {"Target pressure (kPa) 13.30", 10, 16, 65},
        {"13.30", 10, 16 + labelWidth, 65},
        {"Normalization factor 0.90", 10, 16, 70},
        {"0.90", 10, 16 + labelWidth, 70},
        {"Wire or pin diameter (\xC2\xB5m) 40.00", 10, 16, 75},
        {"40.00", 10, 16 + labelWidth, 75},
        {"Rat mesenteric", 10, 101, 60},
        {"Dr.", 10, 162, 60},
        {"Micrometer readings", 12, 10, 90},
        {"Micrometer IC Force (mN) Resting Wall Tension ERTP", 10, 16, 95},
        {"Force (mN)", 10, 16 + 2 * cw, 95},
        {"ERTP", 10, 16 + 4 * cw, 95},
        {"1000 (X0) 205.66 0.50", 10, 16, 100},
        {"1100 ", 10, 16, 105},
        {"1600 ", 10, 16, 100 + 5 * 6},
        {"Normalization preload. Set micrometer to 1507", 12, 10, 110 + 5 * R},
        {"Graph", 12, 10, 125 + 5 * R},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        const PdfReader::Word* w = PdfReader::FindLine(page, c.line);
        ASSERT_NE(w, nullptr);
        if (c.x >= 0)
        {
            EXPECT_NEAR(Left(*w), c.x, 0.15);
        }
        // Text boxes put their first line's baseline half a line lower than a cell would.
        const bool boxed = c.line == std::string("Rat mesenteric") || c.line == std::string("Dr.");
        const double expected = boxed ? c.y + 1.25 * c.size / PointsPerMm / 2 + 0.3 * c.size / PointsPerMm
                                      : BaselineAt(c.y, c.size);
        EXPECT_NEAR(Baseline(*w, c.size), expected, 0.3);
    }

    // The date ends at the right margin.
    const PdfReader::Word* time = PdfReader::Find(page, "14:07:09");
    ASSERT_NE(time, nullptr);
    EXPECT_NEAR(time->xMax / PointsPerMm, 200, 0.15);
    // Rows: the zero point's empty tension and pressure cells, then full rows; the held reading
    // past the target is not listed.
    const Calculation& calc = chamber.calculation;
    EXPECT_EQ(PdfReader::LineFrom(page, *PdfReader::Find(page, "1000")), "1000 (X0) 205.66 0.50");
    const CompleteReading first = calc.GetCompleteReading(1);
    EXPECT_EQ(PdfReader::LineFrom(page, *PdfReader::Find(page, "1100")),
              wxString::Format("1100 %.2f 1.19 %.2f %.2f", first.IC, first.T, first.P).ToStdString());
    EXPECT_EQ(PdfReader::Find(page, "1700"), nullptr);
    // Each cell starts at its column.
    const PdfReader::Word* ic = PdfReader::Find(page, wxString::Format("%.2f", first.IC).ToStdString());
    ASSERT_NE(ic, nullptr);
    EXPECT_NEAR(Left(*ic), 16 + cw, 0.15);

    ASSERT_NE(PdfReader::FindLine(page, "Normalization preload."), nullptr);
    EXPECT_EQ(PdfReader::LineFrom(page, *PdfReader::FindLine(page, "Normalization preload.")),
              "Normalization preload. Set micrometer to 1507");
    EXPECT_NEAR(calc.m_X1, 1507.36, 0.01);

    // Both text boxes keep inside their columns: the user's stops at the right margin.
    for (const PdfReader::Word& w : page.words)
    {
        EXPECT_LE(w.xMax / PointsPerMm, 200.01) << w.text;
        if (w.yMin / PointsPerMm > 58 && w.yMax / PointsPerMm < 80 && Left(w) > 99)
        {
            EXPECT_LE(w.yMax / PointsPerMm, 80.0) << w.text;
            EXPECT_TRUE(Left(w) < 160 || Left(w) > 161) << w.text;
        }
    }
    EXPECT_NE(PdfReader::Find(page, "Schwarzenberger,"), nullptr); // wrapped onto its own line, whole

    // The graph: 510 x 240 pixels with its alpha mask, not JPEG, at one pixel per point 10 mm below
    // its heading; and the icon.
    // (The icon file's mask makes it an image with a mask as well.)
    const auto images = PdfReader::Images(path);
    ASSERT_EQ(images.size(), 4u);
    EXPECT_EQ(images[0].width, 32);
    EXPECT_EQ(images[2].width, 510);
    EXPECT_EQ(images[2].height, 240);
    EXPECT_EQ(images[2].colour, "rgb");
    EXPECT_EQ(images[3].type, "smask");
    EXPECT_EQ(images[3].width, 510);
    for (const auto& image : images)
        EXPECT_NE(image.encoding, "jpeg");

    const std::string png = PdfReader::Render(path, 1, 72, (OutputDir + "/report-page1").ToStdString());
    ASSERT_FALSE(png.empty());
    wxImage rendered(png, wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(rendered.IsOk());
    const double imageTop = (135 + 5 * R) * PointsPerMm;
    const int left = static_cast<int>(std::lround(10 * PointsPerMm));
    // The graph's light background fills its rectangle; white paper lies around it.
    auto grey = [&](int x, int y) {
        return rendered.GetRed(x, y) == 240 && rendered.GetGreen(x, y) == 240 && rendered.GetBlue(x, y) == 240;
    };
    EXPECT_TRUE(grey(left + 3, static_cast<int>(imageTop) + 3));
    EXPECT_TRUE(grey(left + 505, static_cast<int>(imageTop) + 236));
    EXPECT_FALSE(grey(left + 3, static_cast<int>(imageTop) - 4));
    EXPECT_FALSE(grey(left + 515, static_cast<int>(imageTop) + 100));
    EXPECT_FALSE(grey(left + 3, static_cast<int>(imageTop) + 244));
    // A high-resolution picture for people to look at.
    PdfReader::Render(path, 1, 110, (OutputDir + "/report-page1-large").ToStdString());
}

// The unit the chamber shows reaches the column title and every force; without a success the
// result line says so and the rest of the report stands.
TEST_F(ChamberReportTest, GramsAndNoResult)
{
    ChamberSetup chamber;
    chamber.configuration.forceInMilliNewton = false;
    chamber.With(1000, 0.5, ChamberSetup::Readings(ChamberSetup::Rising.begin(), ChamberSetup::Rising.begin() + 4));
    ASSERT_EQ(chamber.calculation.m_Status, NormalizationStatus::Extrapolated);
    const auto pages = PdfReader::Words(Export(chamber, "grams.pdf"));
    ASSERT_EQ(pages.size(), 1u);
    const PdfReader::Page& page = pages[0];
    EXPECT_NE(PdfReader::FindLine(page, "Micrometer IC Force (g) Resting Wall Tension ERTP"), nullptr);
    EXPECT_EQ(PdfReader::LineFrom(page, *PdfReader::Find(page, "1000")), "1000 (X0) 205.66 0.05");
    const PdfReader::Word* row = PdfReader::Find(page, "1400");
    ASSERT_NE(row, nullptr);
    EXPECT_NE(PdfReader::LineFrom(page, *row).find(" 0.47 "), std::string::npos); // 4.586 mN in grams
    const PdfReader::Word* result = PdfReader::FindLine(page, "Normalization preload.");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(PdfReader::LineFrom(page, *result), "Normalization preload. NO RESULT");
    EXPECT_NEAR(Baseline(*result, 12), BaselineAt(110 + 5 * 5, 12), 0.3);
}

// Where the table, the result and the graph go: the report's own layout as long as the graph stays
// on the paper, then the graph on a page of its own, then the rows going on under repeated titles.
TEST(ChamberReportLayout, PlacesForShortAndLongTables)
{
    const double image = 240 / PointsPerMm;
    for (int rows : {1, 7, 15})
    {
        SCOPED_TRACE(rows);
        const ChamberReport::Layout l = ChamberReport::Arrange(rows, image);
        EXPECT_EQ(l.pages, 1);
        ASSERT_EQ(l.titles.size(), 1u);
        EXPECT_EQ(l.titles[0].y, 95);
        ASSERT_EQ(l.rows.size(), static_cast<size_t>(rows));
        for (int i = 0; i < rows; ++i)
            EXPECT_EQ(l.rows[i].y, 100 + 5 * i);
        EXPECT_EQ(l.result.y, 110 + 5 * rows);
        EXPECT_EQ(l.graphHeading.y, 125 + 5 * rows);
        EXPECT_EQ(l.image.y, 135 + 5 * rows);
        EXPECT_LE(l.image.y + image, 297);
    }

    // Sixteen rows (the most a chamber takes by hand) would push the graph off the paper.
    const ChamberReport::Layout sixteen = ChamberReport::Arrange(16, image);
    EXPECT_EQ(sixteen.pages, 2);
    EXPECT_EQ(sixteen.result.page, 1);
    EXPECT_EQ(sixteen.result.y, 190);
    EXPECT_EQ(sixteen.graphHeading.page, 2);
    EXPECT_EQ(sixteen.image.page, 2);
    EXPECT_EQ(sixteen.image.y, sixteen.graphHeading.y + 10);

    for (int rows : {37, 38, 60, 120})
    {
        SCOPED_TRACE(rows);
        const ChamberReport::Layout l = ChamberReport::Arrange(rows, image);
        ASSERT_EQ(l.rows.size(), static_cast<size_t>(rows));
        for (size_t i = 0; i < l.rows.size(); ++i)
        {
            EXPECT_LE(l.rows[i].y + 5, 287) << i;
            if (i > 0)
            {
                EXPECT_TRUE(l.rows[i].page == l.rows[i - 1].page ? l.rows[i].y == l.rows[i - 1].y + 5
                                                                 : l.rows[i].page == l.rows[i - 1].page + 1);
            }
        }
        EXPECT_EQ(static_cast<int>(l.titles.size()), l.rows.back().page);
        for (size_t p = 1; p < l.titles.size(); ++p)
            EXPECT_LT(l.titles[p].y, l.rows.back().page > static_cast<int>(p) ? 297.0 : l.rows.back().y);
        EXPECT_GE(l.result.page, l.rows.back().page);
        EXPECT_LE(l.result.y + 5, 287);
        EXPECT_LE(l.image.y + image, 297);
        EXPECT_GE(l.image.page, l.result.page);
    }
}

// A data file may hold more readings than a page holds: every row and the whole graph stay readable.
TEST_F(ChamberReportTest, TwentyReadingsKeepEveryRow)
{
    ChamberSetup chamber;
    chamber.configuration.targetPressure = 1000; // nothing passes: every reading is listed
    ChamberSetup::Readings readings;
    for (int i = 1; i <= 20; ++i)
        readings.push_back({1000 + 25 * i, 0.5 + 0.3 * i});
    chamber.Apply();
    chamber.With(1000, 0.5, readings);
    ASSERT_EQ(chamber.calculation.m_IC.size(), 20u);
    const std::string path = Export(chamber, "twenty.pdf");
    EXPECT_TRUE(PdfReader::QpdfCheck(path));

    const auto pages = PdfReader::Words(path);
    ASSERT_EQ(pages.size(), 2u);
    for (int i = 0; i <= 20; ++i)
    {
        const std::string micrometer = std::to_string(1000 + 25 * i);
        const PdfReader::Word* w = PdfReader::Find(pages[0], micrometer);
        ASSERT_NE(w, nullptr) << micrometer;
        EXPECT_NEAR(Baseline(*w, 10), BaselineAt(100 + 5 * i, 10), 0.3);
    }
    EXPECT_NE(PdfReader::FindLine(pages[0], "Normalization preload. NO RESULT"), nullptr);
    const PdfReader::Word* graph = PdfReader::Find(pages[1], "Graph");
    ASSERT_NE(graph, nullptr);
    EXPECT_NEAR(Baseline(*graph, 12), BaselineAt(15, 12), 0.3);
    const auto images = PdfReader::Images(path);
    ASSERT_EQ(images.size(), 4u);
    EXPECT_EQ(images[2].page, 2);
    EXPECT_EQ(images[2].height, 240);
    PdfReader::Render(path, 2, 72, (OutputDir + "/report-twenty-page2").ToStdString());
}

// A report that cannot be written says so, and a missing icon does not stop the report.
TEST_F(ChamberReportTest, FailuresAreReported)
{
    ChamberSetup chamber;
    chamber.With(1000, 0.5, ChamberSetup::Rising);
    Export(chamber, "no such folder/report.pdf", 1);
    EXPECT_FALSE(wxFileName::FileExists(m_home.Path() + "/no such folder/report.pdf"));

    m_icon = m_home.Path() + "/missing.ico";
    const std::string path = Export(chamber, "iconless.pdf", 0);
    EXPECT_TRUE(PdfReader::QpdfCheck(path));
    const auto images = PdfReader::Images(path);
    ASSERT_EQ(images.size(), 2u); // the graph and its mask
    EXPECT_EQ(images[0].width, 510);
}

// The PDF library does not look at the result of closing its file: a disk that filled during the
// last buffered block must not leave a cut-short report, reported as written, in the old one's
// place. Cut
// at the ends of the blocks around every page and at points spread over the file: either the
// result is 0 and the whole report is there, or it is 1 and the old report is as it was.
TEST_F(ChamberReportTest, EveryFillPointKeepsTheOldReportOrWritesItWhole)
{
    const auto readBytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    };
    ChamberSetup chamber;
    chamber.With(1000, 0.5, ChamberSetup::Rising);
    const std::string expected = readBytes(Export(chamber, "whole.pdf"));
    ASSERT_GT(expected.size(), 8192u);
    ASSERT_TRUE(wxMkdir(m_home.Path() + "/fill"));
    const std::string old = "%PDF-1.3 the old report";
    std::set<size_t> rooms = {0, 1, expected.size() - 1, expected.size()};
    for (size_t at = 4096; at < expected.size(); at += 4096)
        rooms.insert({at - 1, at, at + 1});
    for (size_t at = 0; at < expected.size(); at += 997)
        rooms.insert(at);
    for (size_t tail = expected.size() - expected.size() % 4096; tail < expected.size(); tail += 101)
        rooms.insert(tail);
    for (const size_t room : rooms)
    {
        SCOPED_TRACE(room);
        const std::string path = m_home.Path() + "/fill/report.pdf";
        std::ofstream(path, std::ios::binary) << old;
        {
            FileSizeLimit full(room);
            Export(chamber, "fill/report.pdf", room < expected.size() ? 1 : 0);
        }
        EXPECT_EQ(readBytes(path), room < expected.size() ? old : expected);
        wxArrayString entries;
        EXPECT_EQ(wxDir::GetAllFiles(m_home.Path() + "/fill", &entries, "", wxDIR_FILES | wxDIR_HIDDEN), 1u);
    }
}
} // namespace
