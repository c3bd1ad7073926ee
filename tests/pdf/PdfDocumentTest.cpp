// The PDF document adapter, checked through what poppler and qpdf read from the written files:
// positions in millimetres from the top-left corner, cells that move the position, wrapped and cut
// text boxes, the Windows-1252 characters, the document information, lossless images with their
// alpha channel, and failures that are reported rather than swallowed.
#include "AssertRecorder.h"
#include "PdfDocument.h"
#include "PdfReader.h"
#include "TempHome.h"

#include <gtest/gtest.h>
#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/image.h>

#include <cmath>
#include <string>

using PdfReader::PointsPerMm;

namespace
{
class PdfDocumentTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { wxInitAllImageHandlers(); }

    std::string PathOf(const std::string& name) const { return m_home.Path() + "/" + name; }

    // The page of a document written to name, as pdftotext reads it.
    PdfReader::Page Save(PdfDocument& pdf, const std::string& name)
    {
        const std::string path = PathOf(name);
        EXPECT_TRUE(pdf.SaveAsFile(path));
        std::string report;
        EXPECT_TRUE(PdfReader::QpdfCheck(path, &report)) << report;
        const auto pages = PdfReader::Words(path);
        EXPECT_EQ(pages.size(), 1u);
        return pages.empty() ? PdfReader::Page{} : pages.front();
    }

    TempHome m_home;
};

// Where a word starts and where its baseline lies, in mm; the baseline is taken from the bottom of
// the word's box, which lies a Times/Helvetica descent (0.217 of the size, as poppler measures it)
// below the baseline.
struct Placed
{
    double x;
    double baseline;
};
Placed PlacedAt(const PdfReader::Word& word, double fontSizePt)
{
    return {word.xMin / PointsPerMm, (word.yMax - 0.217 * fontSizePt) / PointsPerMm};
}

// A text drawn at the wrong height or shifted sideways: each call's text must start and sit where
// the position and the cell arithmetic put it.
TEST_F(PdfDocumentTest, TextLandsAtThePositionInMillimetresFromTheTopLeft)
{
    PdfDocument pdf(wxPORTRAIT, "mm", wxPAPER_A4);
    pdf.Open();
    pdf.AddPage(wxPORTRAIT, wxPAPER_A4);
    EXPECT_DOUBLE_EQ(pdf.GetPageWidth(), 210.0);
    EXPECT_DOUBLE_EQ(pdf.GetPageHeight(), 297.0);
    EXPECT_DOUBLE_EQ(pdf.GetRightMargin(), 10.0);
    EXPECT_DOUBLE_EQ(pdf.GetScaleFactor(), 72.0 / 25.4);

    pdf.SetFont("Helvetica", "", 15);
    pdf.SetXY(35, 19);
    pdf.Write(-1, "Heading");
    const double afterWrite = pdf.GetX();
    EXPECT_NEAR(afterWrite, 35 + pdf.GetStringWidth("Heading"), 1e-9);

    pdf.SetFont("Times-Roman", "", 10);
    pdf.SetXY(15, 60);
    pdf.Cell(40, 0, "Label");
    EXPECT_DOUBLE_EQ(pdf.GetX(), 55.0); // a cell moves the position right by its width
    EXPECT_DOUBLE_EQ(pdf.GetY(), 60.0);
    pdf.Cell(12, 0, "1.50");
    EXPECT_DOUBLE_EQ(pdf.GetX(), 67.0);
    pdf.Cell(30, 10, "Right", 0, 0, PdfAlign::Right);

    // The date line of a report: ends at the right margin.
    pdf.SetFont("Times-Roman", "", 5);
    pdf.SetXY(pdf.GetPageWidth() - pdf.GetRightMargin() - pdf.GetStringWidth("2024-03-05 14:07:09"), 5);
    pdf.Write(-1, "2024-03-05 14:07:09");

    // Negative positions count from the right and bottom edges.
    pdf.SetFont("Times-Roman", "", 12);
    pdf.SetXY(-50, -20);
    pdf.Write(-1, "Corner");

    const PdfReader::Page page = Save(pdf, "positions.pdf");
    EXPECT_NEAR(page.width, 210 * PointsPerMm, 0.01);
    EXPECT_NEAR(page.height, 297 * PointsPerMm, 0.01);

    struct Case
    {
        const char* word;
        double sizePt;
        double x;        // mm
        double baseline; // mm
    };
    const Case cases[] = {
        {"Heading", 15, 35, 19 + 0.3 * 15 / PointsPerMm},
        {"Label", 10, 15 + 1, 60 + 0.3 * 10 / PointsPerMm},    // one cell margin inside the cell
        {"1.50", 10, 55 + 1, 60 + 0.3 * 10 / PointsPerMm},     // right after the 40-mm cell
        {"Corner", 12, 160, 277 + 0.3 * 12 / PointsPerMm},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.word);
        const PdfReader::Word* word = PdfReader::Find(page, c.word);
        ASSERT_NE(word, nullptr);
        const Placed placed = PlacedAt(*word, c.sizePt);
        EXPECT_NEAR(placed.x, c.x, 0.1);
        EXPECT_NEAR(placed.baseline, c.baseline, 0.3);
    }
    // Right alignment: the text ends one cell margin before the cell's right edge.
    const PdfReader::Word* right = PdfReader::Find(page, "Right");
    ASSERT_NE(right, nullptr);
    EXPECT_NEAR(right->xMax / PointsPerMm, 67 + 30 - 1, 0.1);
    EXPECT_NEAR(PlacedAt(*right, 10).baseline, 60 + 5 + 0.3 * 10 / PointsPerMm, 0.3);

    // The measured width is what the reader measures, so the date really ends at the margin.
    const PdfReader::Word* time = PdfReader::Find(page, "14:07:09");
    ASSERT_NE(time, nullptr);
    EXPECT_NEAR(time->xMax / PointsPerMm, 200.0, 0.1);
    const PdfReader::Word* heading = PdfReader::Find(page, "Heading");
    EXPECT_NEAR(heading->xMax / PointsPerMm, afterWrite, 0.1);
}

// "µm" written as UTF-8 bytes shows as "Âµm", and the core fonts' default encoding has no "µ":
// text must reach the page as Windows-1252, with "?" for what that cannot hold.
TEST_F(PdfDocumentTest, CharactersOfWindows1252ComeOutAsWritten)
{
    PdfDocument pdf;
    pdf.AddPage();
    pdf.SetFont("Times-Roman", "", 10);
    pdf.SetXY(15, 60);
    pdf.Cell(0, 0, wxString::FromUTF8("Wire or pin diameter (µm)"));
    pdf.SetXY(15, 70);
    pdf.Write(-1, wxString::FromUTF8("Müller 5 € Ω"));

    const PdfReader::Page page = Save(pdf, "charset.pdf");
    EXPECT_NE(PdfReader::Find(page, "(\xC2\xB5m)"), nullptr);
    const PdfReader::Word* name = PdfReader::Find(page, "M\xC3\xBCller");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(PdfReader::LineFrom(page, *name), "M\xC3\xBCller 5 \xE2\x82\xAC ?");
    EXPECT_EQ(PdfDocument::ToWinAnsi(wxString::FromUTF8("µ€\tA")), std::string("\xB5\x80 A"));
}

// A description longer than its box must neither run past the box nor be lost in a way the box
// could have shown: lines wrap at blanks inside the width, stop at the box's bottom, and a word
// wider than the box is broken rather than dropped.
TEST_F(PdfDocumentTest, TextBoxWrapsInsideItsWidthAndCutsAtItsHeight)
{
    PdfDocument pdf;
    pdf.AddPage();
    pdf.SetFont("Times-Roman", "", 10);
    wxString text;
    for (int i = 1; i <= 60; ++i)
        text += wxString::Format("word%02d ", i);
    pdf.SetXY(100, 60);
    pdf.TextBox(60, 20, text, PdfAlign::Left, PdfAlign::Top, 0);
    EXPECT_DOUBLE_EQ(pdf.GetX(), 100.0);
    EXPECT_DOUBLE_EQ(pdf.GetY(), 60.0);
    pdf.SetXY(100, 150);
    pdf.TextBox(30, 40, wxString('W', 40) + "\nsecond paragraph");
    // How many of the equally wide words make a full line of the box (58 mm inside its margins).
    size_t perLine = 1;
    while (pdf.GetStringWidth(text.Left(7 * (perLine + 1) - 1)) <= 58)
        ++perLine;

    const PdfReader::Page page = Save(pdf, "textbox.pdf");
    std::vector<const PdfReader::Word*> boxWords;
    for (const PdfReader::Word& w : page.words)
    {
        if (w.text.rfind("word", 0) == 0)
            boxWords.push_back(&w);
    }
    ASSERT_FALSE(boxWords.empty());
    std::vector<double> baselines;
    for (size_t i = 0; i < boxWords.size(); ++i)
    {
        const PdfReader::Word& w = *boxWords[i];
        EXPECT_EQ(w.text, wxString::Format("word%02d", static_cast<int>(i + 1)).ToStdString()); // in order, none skipped
        EXPECT_GE(w.xMin / PointsPerMm, 100.0);
        EXPECT_LE(w.xMax / PointsPerMm, 160.0);
        EXPECT_GE(w.yMin / PointsPerMm, 60.0);
        EXPECT_LE(w.yMax / PointsPerMm, 80.0);
        if (baselines.empty() || std::fabs(baselines.back() - w.yMax) > 0.5)
            baselines.push_back(w.yMax);
    }
    // Lines 1.25 x 10 pt apart: four fit in 20 mm, the fifth would not.
    EXPECT_EQ(baselines.size(), 4u);
    // Each line is full: the next word would not have fitted on it.
    EXPECT_EQ(boxWords.size(), 4 * perLine);

    // The overlong word is broken over lines inside its box; the explicit line break holds.
    std::string ws;
    for (const PdfReader::Word& w : page.words)
    {
        if (w.text[0] == 'W')
        {
            EXPECT_LE(w.xMax / PointsPerMm, 130.0 + 0.01);
            EXPECT_LE(w.yMax / PointsPerMm, 190.0);
            ws += w.text;
        }
    }
    EXPECT_EQ(ws, std::string(40, 'W'));
    EXPECT_NE(PdfReader::Find(page, "second"), nullptr);
}

// Flowing text that reaches the right margin goes on at the left margin of the next line.
TEST_F(PdfDocumentTest, WriteWrapsAtTheRightMargin)
{
    PdfDocument pdf;
    pdf.AddPage();
    pdf.SetFont("Times-Roman", "", 12);
    pdf.SetXY(150, 100);
    pdf.Write(6, "one two three four five six seven eight nine ten");
    const PdfReader::Page page = Save(pdf, "write.pdf");
    const PdfReader::Word* one = PdfReader::Find(page, "one");
    const PdfReader::Word* ten = PdfReader::Find(page, "ten");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(ten, nullptr);
    EXPECT_NEAR(one->xMin / PointsPerMm, 150.0, 0.1);
    for (const PdfReader::Word& w : page.words)
        EXPECT_LE(w.xMax / PointsPerMm, 200.0 + 0.01) << w.text;
    EXPECT_GT(ten->yMax, one->yMax + 5 * PointsPerMm);
    EXPECT_NEAR(pdf.GetY(), 100 + 6.0 * std::round((ten->yMax - one->yMax) / PointsPerMm / 6), 1e-9);
}

// The report's information must be what the reader shows: title, subject, creator (user names with
// accents included) and the creation date in local time.
TEST_F(PdfDocumentTest, DocumentInformationReadsBack)
{
    const wxDateTime date(5, wxDateTime::Mar, 2024, 14, 7, 9);
    PdfDocument pdf;
    pdf.Open();
    pdf.SetCreationDate(date);
    pdf.SetCreator(wxString::FromUTF8("Jürgen Weiß"));
    pdf.SetSubject("Mesenteric artery, 2nd branch");
    pdf.SetTitle("Vantrel - Normalization report");
    pdf.AddPage();
    const std::string path = PathOf("info.pdf");
    ASSERT_TRUE(pdf.SaveAsFile(path));

    auto info = PdfReader::Info(path);
    EXPECT_EQ(info["Title"], "Vantrel - Normalization report");
    EXPECT_EQ(info["Subject"], "Mesenteric artery, 2nd branch");
    EXPECT_EQ(info["Creator"], "J\xC3\xBCrgen Wei\xC3\x9F");
    EXPECT_EQ(info["Author"], "");
    EXPECT_EQ(info["Pages"], "1");
    EXPECT_EQ(info["Page size"].substr(0, 17), "595.276 x 841.89 ");
    // pdfinfo shows the date with its offset; the local wall-clock part is what was set.
    EXPECT_EQ(info["CreationDate"].substr(0, 19), "2024-03-05T14:07:09") << info["CreationDate"];
}

// The graph image must keep its exact colours (no JPEG) and its transparency, at one pixel per point
// at the given position, and a picture file (the icon) is drawn at the size asked for.
TEST_F(PdfDocumentTest, ImagesAreLosslessWithAlphaAtTheirPlace)
{
    // 102 x 48 pixels: the top half opaque in an exact colour, the bottom half transparent.
    wxImage picture(102, 48);
    picture.SetRGB(wxRect(0, 0, 102, 48), 200, 10, 30);
    picture.SetAlpha();
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 102; ++x)
            picture.SetAlpha(x, y, y < 24 ? 255 : 0);

    wxImage icon(16, 16);
    icon.SetRGB(wxRect(0, 0, 16, 16), 20, 120, 220);
    const wxString iconPath = PathOf("icon.png");
    ASSERT_TRUE(icon.SaveFile(iconPath, wxBITMAP_TYPE_PNG));

    PdfDocument pdf;
    pdf.AddPage();
    EXPECT_TRUE(pdf.Image(iconPath, 5, 5, 25, 25, wxEmptyString));
    EXPECT_FALSE(pdf.Image(PathOf("missing.ico"), 5, 5, 25, 25)); // nothing drawn, the document stays sound
    EXPECT_TRUE(pdf.Image("Graph", picture, 50, 100, 0, 0));
    const std::string path = PathOf("images.pdf");
    ASSERT_TRUE(pdf.SaveAsFile(path));
    EXPECT_TRUE(PdfReader::QpdfCheck(path));

    const auto images = PdfReader::Images(path);
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0].width, 16);
    EXPECT_EQ(images[1].type, "image");
    EXPECT_EQ(images[1].width, 102);
    EXPECT_EQ(images[1].height, 48);
    EXPECT_EQ(images[1].colour, "rgb");
    EXPECT_EQ(images[2].type, "smask");
    EXPECT_EQ(images[2].width, 102);
    for (const auto& image : images)
        EXPECT_NE(image.encoding, "jpeg");

    // At 72 dpi one point is one pixel: the graph spans 102 x 48 pixels from (50 mm, 100 mm).
    const std::string png = PdfReader::Render(path, 1, 72, PathOf("images"));
    ASSERT_FALSE(png.empty());
    wxImage rendered(png, wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(rendered.IsOk());
    const int left = static_cast<int>(std::lround(50 * PointsPerMm));
    const int top = static_cast<int>(std::lround(100 * PointsPerMm));
    struct Probe
    {
        int x, y;
        int r, g, b;
    };
    const Probe probes[] = {
        {left + 3, top + 3, 200, 10, 30},        // opaque part, exact colour
        {left + 98, top + 20, 200, 10, 30},      // still inside on the right
        {left + 50, top + 40, 255, 255, 255},    // transparent part shows the paper
        {left + 106, top + 10, 255, 255, 255},   // right of the image
        {left - 4, top + 10, 255, 255, 255},     // left of it
        {static_cast<int>(17.5 * PointsPerMm), static_cast<int>(17.5 * PointsPerMm), 20, 120, 220}, // the icon
        {static_cast<int>(31 * PointsPerMm), static_cast<int>(17.5 * PointsPerMm), 255, 255, 255},
    };
    for (const Probe& p : probes)
    {
        SCOPED_TRACE(testing::Message() << "pixel " << p.x << "," << p.y);
        EXPECT_NEAR(rendered.GetRed(p.x, p.y), p.r, 2);
        EXPECT_NEAR(rendered.GetGreen(p.x, p.y), p.g, 2);
        EXPECT_NEAR(rendered.GetBlue(p.x, p.y), p.b, 2);
    }
}

// A report that cannot be written must say so: a missing folder, a folder in place of the file.
TEST_F(PdfDocumentTest, SavingReportsFailure)
{
    PdfDocument pdf;
    pdf.AddPage();
    pdf.SetFont("Times-Roman", "", 12);
    pdf.SetXY(10, 10);
    pdf.Write(-1, "text");
    EXPECT_FALSE(pdf.SaveAsFile(PathOf("no such folder/report.pdf")));
    EXPECT_FALSE(wxFileName::FileExists(PathOf("no such folder/report.pdf")));
    EXPECT_FALSE(pdf.SaveAsFile(m_home.Path()));
    // The same document still saves where it can.
    EXPECT_TRUE(pdf.SaveAsFile(PathOf("after.pdf")));
    EXPECT_TRUE(PdfReader::QpdfCheck(PathOf("after.pdf")));

    // Content that could not be placed makes the whole document fail rather than save without it.
    PdfDocument pageless;
    pageless.SetFont("Times-Roman", "", 12);
    {
        AssertRecorder::ExpectAssertions expected;
        pageless.Write(-1, "lost");
        EXPECT_EQ(expected.Conditions().size(), 1u);
    }
    EXPECT_FALSE(pageless.SaveAsFile(PathOf("pageless.pdf")));
}
} // namespace
