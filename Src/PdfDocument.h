#pragma once

#include <wx/defs.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class wxDateTime;
class wxImage;

// Alignment of text in a cell or a text box.
enum class PdfAlign
{
    Left,
    Center,
    Right,
    Top,
    Middle,
    Bottom,
};

// A PDF document laid out like a sheet of paper: positions in user units (millimetres by default)
// measured from the page's top-left corner, y growing downwards, a current position that text
// output moves, and margins of 10 mm. Text uses the PDF core fonts ("Helvetica", "Times-Roman",
// "Courier") in the Windows-1252 character set; a character outside it comes out as "?".
// Nothing breaks pages by itself: the caller places everything and adds pages.
//
// Every operation is recorded; an operation that the PDF library refuses marks the document as
// failed, and SaveAsFile then writes nothing and reports failure, so a document with missing
// content is never reported as written.
//
//   PdfDocument pdf(wxPORTRAIT, "mm", wxPAPER_A4);
//   pdf.AddPage();
//   pdf.SetFont("Times-Roman", "", 12);
//   pdf.SetXY(10, 42);
//   pdf.Write(-1, "Chamber: 1");
//   if (!pdf.SaveAsFile(path)) ...
class PdfDocument
{
public:
    // orientation wxPORTRAIT or wxLANDSCAPE; unit "mm", "cm", "in" or "pt"; paper wxPAPER_A4 or
    // wxPAPER_LETTER (another paper size asserts and gives A4).
    PdfDocument(int orientation = wxPORTRAIT, const wxString& unit = "mm", wxPaperSize paper = wxPAPER_A4);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // Starts the document; pages may also be added without it.
    void Open();

    // Document information. Texts are stored as the PDF's own text (Latin-1 range).
    void SetCreationDate(const wxDateTime& date);
    void SetCreator(const wxString& creator);
    void SetSubject(const wxString& subject);
    void SetTitle(const wxString& title);

    // A new page (wxPORTRAIT or wxLANDSCAPE; paper as for the constructor; -1 and wxPAPER_NONE keep
    // the document's). The position goes to the top-left margin corner.
    void AddPage(int orientation = -1, wxPaperSize paper = wxPAPER_NONE);

    // family "Helvetica" (also "Arial"), "Times-Roman" (also "Times") or "Courier"; style "", "B",
    // "I" or "BI"; size in points, 0 keeps the current size. An unknown family asserts and keeps the
    // current font. The font is also kept across pages.
    void SetFont(const wxString& family, const wxString& style = wxEmptyString, double size = 0);
    double GetFontSize() const { return m_fontSizePt; }

    // A negative x counts from the page's right edge, a negative y from its bottom edge.
    void SetXY(double x, double y);
    double GetX() const { return m_x; }
    double GetY() const { return m_y; }

    // Flowing text from the current position; the position ends after the last character. Text
    // longer than the room to the right margin wraps at a blank (or inside a word wider than a
    // whole line) and goes on at the left margin, h lower; a line height h <= 0 means 1.25 x the
    // font size. A text line's baseline lies 0.3 x the font size below the line's top plus half
    // the line height (h <= 0: no half line), as for a cell of height h.
    void Write(double h, const wxString& text);

    // One line of text in a cell of width w (0: up to the right margin) and height h; the text
    // starts one cell margin (1 mm) inside the cell for left alignment, is not cut, and has its
    // baseline at y + h / 2 + 0.3 x the font size. border 1 draws the cell's frame. ln: 0 moves
    // the position right by w, 1 to the left margin of the next line (h lower), 2 h lower with x
    // unchanged.
    void Cell(double w, double h, const wxString& text, int border = 0, int ln = 0, PdfAlign align = PdfAlign::Left);

    // Text wrapped into a box of w x h at the current position: lines break at blanks, a word wider
    // than the box breaks between characters, a "\n" starts a new line; lines are 1.25 x the font
    // size apart and only the lines that fit wholly inside the box are drawn. The position stays.
    void TextBox(double w, double h, const wxString& text, PdfAlign hAlign = PdfAlign::Left,
                 PdfAlign vAlign = PdfAlign::Top, int border = 0);

    // Width of text in the current font, in user units.
    double GetStringWidth(const wxString& text) const;

    double GetPageWidth() const { return m_pageWidth; }
    double GetPageHeight() const { return m_pageHeight; }
    double GetLeftMargin() const { return m_leftMargin; }
    double GetRightMargin() const { return m_rightMargin; }
    double GetTopMargin() const { return m_topMargin; }
    // Points per user unit (72 / 25.4 for millimetres).
    double GetScaleFactor() const { return m_k; }

    // A picture file of any type the toolkit reads (type: a toolkit image type name such as "png",
    // or empty to go by the file's contents), drawn with its top-left corner at (x, y) and w x h
    // large: 0 for both gives one pixel per point, 0 for one keeps the aspect. Returns false, and
    // draws nothing, when the file cannot be read; the document stays sound.
    bool Image(const wxString& file, double x, double y, double w = 0, double h = 0,
               const wxString& type = wxEmptyString);
    // An image in memory, stored losslessly with its alpha channel (or its mask as alpha). name
    // identifies the picture: a second call with the same name draws the stored one again.
    bool Image(const wxString& name, const wxImage& image, double x, double y, double w = 0, double h = 0);

    // The whole document as a file holds it; false (and no bytes) when any earlier operation
    // failed or the library could not produce it.
    bool SaveToBytes(std::string& bytes);
    // Writes the document; false when any earlier operation failed or the file could not be
    // written completely (the file that was there before is then kept, and nothing is left at a
    // new path).
    bool SaveAsFile(const wxString& path);

    // Windows-1252 bytes of text ("?" for what it cannot hold; line feeds kept, other control
    // characters become blanks).
    static std::string ToWinAnsi(const wxString& text);

private:
    struct Library;

    void BeginPage(bool landscape, wxPaperSize paper);
    bool Ready();
    // Draws one line of Windows-1252 text with its baseline at (x, baseline) in user units.
    void ShowText(double x, double baseline, const std::string& text);
    double TextWidth(const std::string& text) const;
    // Breaks text into lines no wider than width; the first line may be narrower (firstWidth).
    std::vector<std::string> BreakLines(const std::string& text, double firstWidth, double width) const;
    void DrawFrame(double x, double y, double w, double h);
    bool DrawImage(void* image, double pixelWidth, double pixelHeight, double x, double y, double w, double h);
    static wxSize PaperSize(wxPaperSize paper);

    std::unique_ptr<Library> m_lib;
    double m_k;
    bool m_landscape;
    wxPaperSize m_paper;
    double m_pageWidth = 0;
    double m_pageHeight = 0;
    double m_leftMargin;
    double m_topMargin;
    double m_rightMargin;
    double m_cellMargin;
    double m_x = 0;
    double m_y = 0;
    std::string m_fontName;
    double m_fontSizePt = 12;
    std::map<wxString, void*> m_images;
};
