/*
 * Builds a PDF with the hpdf library while callers work in user units measured from the page's
 * top-left corner; m_k turns user units into points, and every drawing call flips y because the
 * library's origin is the bottom-left corner. Library owns the library's document and current page
 * and catches its errors through a callback. Each library call is followed by Check, which turns a
 * caught error into a sticky failed flag that makes SaveToBytes refuse to produce bytes. Text is
 * converted to Windows-1252 bytes and measured with TextWidth, and BreakLines uses those widths to
 * wrap text for Write and TextBox. Pictures are loaded once per name and kept in m_images for
 * redrawing.
 */
#include "PdfDocument.h"

#include "ReplacingFile.h"

#include <hpdf.h>
#include <wx/datetime.h>
#include <wx/debug.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>

#include <ctime>

namespace
{
// One millimetre is 72 / 25.4, about 2.835 points.
constexpr double PointsPerInch = 72.0;
constexpr double MillimetresPerInch = 25.4;
// The margins a new document has, and the space a cell keeps between its edge and its text.
constexpr double DefaultMarginMm = 10.0;
constexpr double CellMarginMm = 1.0;
// Where a text line's baseline lies below the line's top, and how far lines of a wrapped text
// are apart, both in font sizes.
constexpr double BaselineDrop = 0.3;
constexpr double LineSpacing = 1.25;

// Characters 0x80..0x9F of Windows-1252; 0 where it has none.
constexpr wchar_t WinAnsiHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Maps one character to one Windows-1252 byte. A line feed is kept so that BreakLines can split
// paragraphs, other control characters become blanks, ASCII and 0xA0..0xFF keep their own value,
// and anything else is looked up in WinAnsiHigh; U+00E9 gives byte 0xE9.
char ToWinAnsiChar(wxUniChar c)
{
    const unsigned long code = c.GetValue();
    if (code == '\n')
        return '\n';
    if (code < 0x20 || code == 0x7F)
        return ' ';
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return static_cast<char>(code);
    // Entries of 0 mark bytes with no character and are skipped; a match at index i gives byte
    // 0x80 + i.
    for (int i = 0; i < 32; ++i)
    {
        if (WinAnsiHigh[i] != 0 && static_cast<unsigned long>(WinAnsiHigh[i]) == code)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

// PDF text strings outside the page (document information) are read as PDFDocEncoding, which
// agrees with Latin-1 from 0xA1 on; everything else beyond ASCII becomes "?".
std::string ToDocText(const wxString& text)
{
    // For example, "é" (0xE9) is kept, a tab and a no-break space become blanks, and DEL,
    // 0x80..0x9F and anything above 0xFF become "?".
    std::string out;
    for (wxUniChar c : text)
    {
        const unsigned long code = c.GetValue();
        if (code >= 0x20 && code < 0x7F)
            out += static_cast<char>(code);
        else if (code >= 0xA1 && code <= 0xFF)
            out += static_cast<char>(code);
        else if (code < 0x20 || code == 0xA0)
            out += ' ';
        else
            out += '?';
    }
    return out;
}

// The family is compared without case, and the style only needs to contain the letters, in any
// case or order: ("Arial", "ib") gives "Helvetica-BoldOblique". Null for an unknown family, which
// SetFont asserts on.
const char* BaseFontName(const wxString& family, const wxString& style)
{
    const wxString f = family.Lower();
    const wxString s = style.Upper();
    const bool bold = s.Contains("B");
    const bool italic = s.Contains("I");
    if (f == "helvetica" || f == "arial")
    {
        if (bold)
            return italic ? "Helvetica-BoldOblique" : "Helvetica-Bold";
        return italic ? "Helvetica-Oblique" : "Helvetica";
    }
    if (f == "times" || f == "times-roman")
    {
        if (bold)
            return italic ? "Times-BoldItalic" : "Times-Bold";
        return italic ? "Times-Italic" : "Times-Roman";
    }
    if (f == "courier")
    {
        if (bold)
            return italic ? "Courier-BoldOblique" : "Courier-Bold";
        return italic ? "Courier-Oblique" : "Courier";
    }
    return nullptr;
}

// Points per user unit: "cm" gives 72 / 25.4 * 10, about 28.35. Any other unit than the four
// asserts and is treated as millimetres.
double UnitScale(const wxString& unit)
{
    if (unit == "pt")
        return 1.0;
    if (unit == "cm")
        return PointsPerInch / MillimetresPerInch * 10.0;
    if (unit == "in")
        return PointsPerInch;
    wxASSERT_MSG(unit == "mm", "unit must be mm, cm, in or pt");
    return PointsPerInch / MillimetresPerInch;
}
} // namespace

// The library's document and page, and the first error it reported since the last check.
struct PdfDocument::Library
{
    // Owned here and freed by the destructor; null when HPDF_New failed, which every public method
    // checks first.
    HPDF_Doc doc = nullptr;
    // Null until the first AddPage, which is what Ready tests.
    HPDF_Page page = nullptr;
    HPDF_STATUS error = HPDF_OK;
    // Once set, nothing in this file clears it; SaveToBytes refuses to save while it is set.
    bool failed = false;

    // The library's error handler; self is the Library passed to HPDF_New, and only the first
    // error since the last Check is kept.
    static void OnError(HPDF_STATUS error, HPDF_STATUS, void* self)
    {
        Library* lib = static_cast<Library*>(self);
        if (lib->error == HPDF_OK)
            lib->error = error;
    }

    // Takes note of an error since the last call and lets the library work again.
    void Check()
    {
        if (error != HPDF_OK)
        {
            failed = true;
            error = HPDF_OK;
            // Without the reset the library would keep refusing later calls after one error.
            HPDF_ResetError(doc);
        }
    }
};

PdfDocument::PdfDocument(int orientation, const wxString& unit, wxPaperSize paper)
    : m_lib(new Library)
    , m_k(UnitScale(unit))
    , m_landscape(orientation == wxLANDSCAPE)
    , m_paper(paper)
{
    // User units per millimetre: 1 for "mm", and 1 / 25.4 for "in", so the 10 mm margin becomes
    // about 0.394 in.
    const double mm = PointsPerInch / MillimetresPerInch / m_k;
    m_leftMargin = m_topMargin = m_rightMargin = DefaultMarginMm * mm;
    m_cellMargin = CellMarginMm * mm;
    const wxSize size = PaperSize(paper);
    // A4 portrait in millimetres gives 210 x 297 user units, and landscape swaps them to 297 x
    // 210; no library page exists yet.
    m_pageWidth = (m_landscape ? size.y : size.x) * mm;
    m_pageHeight = (m_landscape ? size.x : size.y) * mm;

    // The Library's address stays fixed while the unique_ptr owns it, so the callback pointer
    // stays valid for the document's life.
    m_lib->doc = HPDF_New(&Library::OnError, m_lib.get());
    if (m_lib->doc == nullptr)
    {
        // A document that could not be created makes every later call do nothing and every save
        // return false.
        m_lib->failed = true;
        return;
    }
    HPDF_SetCompressionMode(m_lib->doc, HPDF_COMP_ALL);
    m_lib->Check();
}

PdfDocument::~PdfDocument()
{
    if (m_lib->doc != nullptr)
        HPDF_Free(m_lib->doc);
}

// Portrait width and height in whole millimetres; letter (215.9 x 279.4 mm) is rounded to 216 x
// 279.
wxSize PdfDocument::PaperSize(wxPaperSize paper)
{
    if (paper == wxPAPER_LETTER)
        return wxSize(216, 279);
    wxASSERT_MSG(paper == wxPAPER_A4 || paper == wxPAPER_NONE, "paper must be A4 or letter");
    return wxSize(210, 297);
}

void PdfDocument::Open()
{
    // The library's document is ready from construction on.
}

void PdfDocument::SetCreationDate(const wxDateTime& date)
{
    if (m_lib->doc == nullptr || !date.IsValid())
        return;
    // Written in the local time zone with its offset from UTC; tm_year counts from 1900 and tm_mon
    // from 0.
    const time_t ticks = date.GetTicks();
    struct tm local = {};
    localtime_r(&ticks, &local);
    HPDF_Date d = {};
    d.year = local.tm_year + 1900;
    d.month = local.tm_mon + 1;
    d.day = local.tm_mday;
    d.hour = local.tm_hour;
    d.minutes = local.tm_min;
    d.seconds = local.tm_sec;
    const long offset = local.tm_gmtoff;
    // An offset of 7200 seconds gives '+', 2 h 0 min; -16200 gives '-', 4 h 30 min; 0 gives 'Z'.
    d.ind = offset > 0 ? '+' : offset < 0 ? '-' : 'Z';
    d.off_hour = static_cast<HPDF_INT>((offset < 0 ? -offset : offset) / 3600);
    d.off_minutes = static_cast<HPDF_INT>(((offset < 0 ? -offset : offset) % 3600) / 60);
    HPDF_SetInfoDateAttr(m_lib->doc, HPDF_INFO_CREATION_DATE, d);
    m_lib->Check();
}

void PdfDocument::SetCreator(const wxString& creator)
{
    if (m_lib->doc == nullptr)
        return;
    HPDF_SetInfoAttr(m_lib->doc, HPDF_INFO_CREATOR, ToDocText(creator).c_str());
    m_lib->Check();
}

void PdfDocument::SetSubject(const wxString& subject)
{
    if (m_lib->doc == nullptr)
        return;
    HPDF_SetInfoAttr(m_lib->doc, HPDF_INFO_SUBJECT, ToDocText(subject).c_str());
    m_lib->Check();
}

void PdfDocument::SetTitle(const wxString& title)
{
    if (m_lib->doc == nullptr)
        return;
    HPDF_SetInfoAttr(m_lib->doc, HPDF_INFO_TITLE, ToDocText(title).c_str());
    m_lib->Check();
}

void PdfDocument::AddPage(int orientation, wxPaperSize paper)
{
    // -1 keeps the constructor's orientation, and any other value than wxLANDSCAPE gives portrait;
    // m_landscape and m_paper stay unchanged, so each page falls back to the document's defaults.
    BeginPage(orientation == -1 ? m_landscape : orientation == wxLANDSCAPE, paper == wxPAPER_NONE ? m_paper : paper);
}

void PdfDocument::BeginPage(bool landscape, wxPaperSize paper)
{
    if (m_lib->doc == nullptr)
        return;
    const double mm = PointsPerInch / MillimetresPerInch / m_k;
    const wxSize size = PaperSize(paper);
    // The size is updated even if the library refuses the page, so GetPageWidth always follows the
    // last AddPage.
    m_pageWidth = (landscape ? size.y : size.x) * mm;
    m_pageHeight = (landscape ? size.x : size.y) * mm;
    m_lib->page = HPDF_AddPage(m_lib->doc);
    if (m_lib->page != nullptr)
    {
        // In points: 210 mm times 72 / 25.4 is about 595.3 points for A4.
        HPDF_Page_SetWidth(m_lib->page, static_cast<HPDF_REAL>(m_pageWidth * m_k));
        HPDF_Page_SetHeight(m_lib->page, static_cast<HPDF_REAL>(m_pageHeight * m_k));
    }
    m_lib->Check();
    m_x = m_leftMargin;
    m_y = m_topMargin;
}

// Drawing before the first page asserts and also marks the document failed, so the save reports
// the lost content.
bool PdfDocument::Ready()
{
    if (m_lib->page == nullptr)
    {
        wxFAIL_MSG("add a page before drawing on it");
        m_lib->failed = true;
        return false;
    }
    return true;
}

// Only the name and size are kept; the library font is looked up each time text is measured or
// shown.
void PdfDocument::SetFont(const wxString& family, const wxString& style, double size)
{
    const char* name = BaseFontName(family, style);
    if (name == nullptr)
    {
        wxFAIL_MSG("unknown font family " + family);
        return;
    }
    m_fontName = name;
    if (size > 0)
        m_fontSizePt = size;
}

// On A4 in millimetres, SetXY(-30, -20) gives x = 180 and y = 277.
void PdfDocument::SetXY(double x, double y)
{
    m_x = x >= 0 ? x : m_pageWidth + x;
    m_y = y >= 0 ? y : m_pageHeight + y;
}

std::string PdfDocument::ToWinAnsi(const wxString& text)
{
    std::string out;
    out.reserve(text.length());
    for (wxUniChar c : text)
        out += ToWinAnsiChar(c);
    return out;
}

// Library widths are in thousandths of the font size: 500 at 12 pt is 6 points, about 2.12 mm.
// With no document, font or text the width is 0, so BreakLines then treats every text as fitting.
double PdfDocument::TextWidth(const std::string& text) const
{
    if (m_lib->doc == nullptr || m_fontName.empty() || text.empty())
        return 0;
    HPDF_Font font = HPDF_GetFont(m_lib->doc, m_fontName.c_str(), "WinAnsiEncoding");
    if (font == nullptr)
    {
        m_lib->Check();
        return 0;
    }
    const HPDF_TextWidth width = HPDF_Font_TextWidth(font, reinterpret_cast<const HPDF_BYTE*>(text.data()),
                                                     static_cast<HPDF_UINT>(text.size()));
    m_lib->Check();
    return width.width * m_fontSizePt / 1000.0 / m_k;
}

double PdfDocument::GetStringWidth(const wxString& text) const
{
    return TextWidth(ToWinAnsi(text));
}

void PdfDocument::ShowText(double x, double baseline, const std::string& text)
{
    if (text.empty() || !Ready())
        return;
    if (m_fontName.empty())
    {
        wxFAIL_MSG("set a font before writing text");
        m_lib->failed = true;
        return;
    }
    HPDF_Page page = m_lib->page;
    HPDF_Font font = HPDF_GetFont(m_lib->doc, m_fontName.c_str(), "WinAnsiEncoding");
    if (font != nullptr)
    {
        HPDF_Page_BeginText(page);
        HPDF_Page_SetFontAndSize(page, font, static_cast<HPDF_REAL>(m_fontSizePt));
        // The y flip: a baseline 20 mm from the top of an A4 page lies (297 - 20) * 2.835, about
        // 785 points, above the bottom edge.
        HPDF_Page_TextOut(page, static_cast<HPDF_REAL>(x * m_k),
                          static_cast<HPDF_REAL>((m_pageHeight - baseline) * m_k), text.c_str());
        HPDF_Page_EndText(page);
    }
    m_lib->Check();
}

// Each "\n" ends a paragraph, and an empty paragraph gives an empty line. A paragraph that fits
// its room is kept whole, blanks included; otherwise words are packed greedily. room starts at
// firstWidth, and finish switches it to width for every later line.
std::vector<std::string> PdfDocument::BreakLines(const std::string& text, double firstWidth, double width) const
{
    std::vector<std::string> lines;
    double room = firstWidth;
    auto finish = [&](const std::string& line) {
        lines.push_back(line);
        room = width;
    };

    size_t start = 0;
    while (true)
    {
        const size_t newline = text.find('\n', start);
        const std::string paragraph = text.substr(start, newline == std::string::npos ? std::string::npos : newline - start);
        if (TextWidth(paragraph) <= room)
        {
            finish(paragraph); // fits as it stands, blanks and all
        }
        else
        {
            // Words separated by blanks; a run of blanks becomes one where a line goes on.
            std::string line;
            size_t pos = 0;
            while (pos < paragraph.size())
            {
                const size_t begin = paragraph.find_first_not_of(' ', pos);
                if (begin == std::string::npos)
                    break;
                size_t stop = paragraph.find(' ', begin);
                if (stop == std::string::npos)
                    stop = paragraph.size();
                std::string word = paragraph.substr(begin, stop - begin);
                pos = stop;

                const std::string candidate = line.empty() ? word : line + " " + word;
                if (TextWidth(candidate) <= room)
                {
                    line = candidate;
                    continue;
                }
                // A word that does not fit on an empty line starts a new line only when the
                // current line is the narrower first one and the word fits a full line; otherwise
                // it is split at the room it has. No empty line is pushed when it is already on a
                // full-width line.
                if (!line.empty() || (room < width && TextWidth(word) <= width))
                {
                    finish(line); // the word starts the next line
                    line.clear();
                }
                // A word wider than a whole line is broken between characters, at least one per line.
                while (TextWidth(word) > room)
                {
                    // fit starts at 1, so even a character wider than the room moves on and the
                    // loop ends. With room for "abcd" of "abcdefgh", "abcd" is pushed and "efgh"
                    // is tried against the full width.
                    size_t fit = 1;
                    while (fit < word.size() && TextWidth(word.substr(0, fit + 1)) <= room)
                        ++fit;
                    finish(word.substr(0, fit));
                    word.erase(0, fit);
                }
                line = word;
            }
            // A paragraph of only blanks that is too wide for its room gives one empty line.
            finish(line);
        }
        if (newline == std::string::npos)
            break;
        start = newline + 1;
    }
    return lines;
}

void PdfDocument::Write(double h, const wxString& text)
{
    if (!Ready())
        return;
    const double fontSize = m_fontSizePt / m_k;
    const double advance = h > 0 ? h : LineSpacing * fontSize;
    // At 12 pt in millimetres the font size is about 4.23 mm; with h = 5 the baseline lies 2.5 +
    // 1.27 = 3.77 mm below the line's top.
    const double drop = (h > 0 ? h / 2 : 0) + BaselineDrop * fontSize;
    const double right = m_pageWidth - m_rightMargin;
    // The first line gets the room from the current x to the right margin, every later line the
    // room from the left margin.
    const std::vector<std::string> lines = BreakLines(ToWinAnsi(text), right - m_x, right - m_leftMargin);
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (i > 0)
        {
            m_x = m_leftMargin;
            m_y += advance;
        }
        ShowText(m_x, m_y + drop, lines[i]);
        // x ends after the last line's text; y moves only between lines, so a single line leaves
        // it unchanged.
        m_x += TextWidth(lines[i]);
    }
}

void PdfDocument::Cell(double w, double h, const wxString& text, int border, int ln, PdfAlign align)
{
    if (!Ready())
        return;
    // The width is taken from the current x, so a cell started at x = 150 on A4 is 50 mm wide.
    if (w == 0)
        w = m_pageWidth - m_rightMargin - m_x;
    if (border != 0)
        DrawFrame(m_x, m_y, w, h);
    const std::string line = ToWinAnsi(text);
    if (!line.empty())
    {
        double x = m_x + m_cellMargin;
        if (align == PdfAlign::Right)
            x = m_x + w - m_cellMargin - TextWidth(line);
        else if (align == PdfAlign::Center)
            x = m_x + (w - TextWidth(line)) / 2;
        ShowText(x, m_y + h / 2 + BaselineDrop * m_fontSizePt / m_k, line);
    }
    if (ln == 1)
    {
        m_x = m_leftMargin;
        m_y += h;
    }
    else if (ln == 2)
    {
        m_y += h;
    }
    else
    {
        m_x += w;
    }
}

void PdfDocument::TextBox(double w, double h, const wxString& text, PdfAlign hAlign, PdfAlign vAlign, int border)
{
    if (!Ready())
        return;
    if (border != 0)
        DrawFrame(m_x, m_y, w, h);
    const double fontSize = m_fontSizePt / m_k;
    const double lineHeight = LineSpacing * fontSize;
    const double inner = w - 2 * m_cellMargin;
    std::vector<std::string> lines = BreakLines(ToWinAnsi(text), inner, inner);
    size_t fitting = 0;
    // The tolerance keeps n lines in a box exactly n line heights high despite rounding. At 12 pt
    // in millimetres a line is about 5.29 mm, so h = 12 holds 2 lines.
    while (fitting < lines.size() && (fitting + 1) * lineHeight <= h + 1e-9)
        ++fitting;
    lines.resize(fitting);

    const double used = fitting * lineHeight;
    double top = m_y;
    if (vAlign == PdfAlign::Middle)
        top += (h - used) / 2;
    else if (vAlign == PdfAlign::Bottom)
        top += h - used;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        double x = m_x + m_cellMargin;
        if (hAlign == PdfAlign::Right)
            x = m_x + w - m_cellMargin - TextWidth(lines[i]);
        else if (hAlign == PdfAlign::Center)
            x = m_x + (w - TextWidth(lines[i])) / 2;
        // Each line's baseline is placed in its slot the same way Cell places one in a cell of the
        // line height.
        ShowText(x, top + i * lineHeight + lineHeight / 2 + BaselineDrop * fontSize, lines[i]);
    }
}

void PdfDocument::DrawFrame(double x, double y, double w, double h)
{
    // The library wants the lower-left corner, which lies y + h below the page's top.
    HPDF_Page_Rectangle(m_lib->page, static_cast<HPDF_REAL>(x * m_k), static_cast<HPDF_REAL>((m_pageHeight - y - h) * m_k),
                        static_cast<HPDF_REAL>(w * m_k), static_cast<HPDF_REAL>(h * m_k));
    HPDF_Page_Stroke(m_lib->page);
    m_lib->Check();
}

bool PdfDocument::Image(const wxString& file, double x, double y, double w, double h, const wxString& type)
{
    if (!Ready())
        return false;
    // A path drawn before is drawn from the stored image without reading the file again.
    const auto stored = m_images.find(file);
    if (stored != m_images.end())
    {
        const HPDF_Image image = static_cast<HPDF_Image>(stored->second);
        return DrawImage(image, HPDF_Image_GetWidth(image), HPDF_Image_GetHeight(image), x, y, w, h);
    }
    wxImage picture;
    {
        // A missing or unreadable picture leaves its place empty; the rest of the page stands.
        wxLogNull quiet;
        if (!wxFileName::FileExists(file))
            return false;
        // A type name no handler knows gives null, and the file is then read as whatever type its
        // contents show.
        const wxImageHandler* handler = type.empty() ? nullptr : wxImage::FindHandler(type.Lower(), wxBITMAP_TYPE_ANY);
        picture.LoadFile(file, handler != nullptr ? handler->GetType() : wxBITMAP_TYPE_ANY);
    }
    if (!picture.IsOk())
        return false;
    // The path serves as the stored image's name.
    return Image(file, picture, x, y, w, h);
}

bool PdfDocument::Image(const wxString& name, const wxImage& image, double x, double y, double w, double h)
{
    if (!Ready())
        return false;
    const auto stored = m_images.find(name);
    if (stored != m_images.end())
    {
        const HPDF_Image pdfImage = static_cast<HPDF_Image>(stored->second);
        return DrawImage(pdfImage, HPDF_Image_GetWidth(pdfImage), HPDF_Image_GetHeight(pdfImage), x, y, w, h);
    }
    if (!image.IsOk())
        return false;

    // A copy, so that InitAlpha does not change the caller's image.
    wxImage picture = image;
    if (picture.HasMask() && !picture.HasAlpha())
        picture.InitAlpha(); // the mask colour becomes transparency
    const HPDF_UINT width = static_cast<HPDF_UINT>(picture.GetWidth());
    const HPDF_UINT height = static_cast<HPDF_UINT>(picture.GetHeight());
    // wxImage data is packed 8-bit RGB, 3 bytes per pixel, and its alpha is 1 byte per pixel,
    // loaded as a grey soft mask.
    HPDF_Image pdfImage = HPDF_LoadRawImageFromMem(m_lib->doc, picture.GetData(), width, height, HPDF_CS_DEVICE_RGB, 8);
    if (pdfImage != nullptr && picture.HasAlpha())
    {
        HPDF_Image mask =
            HPDF_LoadRawImageFromMem(m_lib->doc, picture.GetAlpha(), width, height, HPDF_CS_DEVICE_GRAY, 8);
        if (mask != nullptr)
            HPDF_Image_AddSMask(pdfImage, mask);
    }
    m_lib->Check();
    if (pdfImage == nullptr)
        return false;
    // Stored only on success, so a picture that failed to load is tried again on the next call.
    m_images[name] = pdfImage;
    return DrawImage(pdfImage, width, height, x, y, w, h);
}

bool PdfDocument::DrawImage(void* image, double pixelWidth, double pixelHeight, double x, double y, double w, double h)
{
    // One pixel per point unless a size is given; one size given keeps the picture's proportions.
    if (w == 0 && h == 0)
    {
        // A 300 x 150 pixel picture in millimetres becomes about 105.8 x 52.9 mm; w = 50 with h =
        // 0 gives h = 25.
        w = pixelWidth / m_k;
        h = pixelHeight / m_k;
    }
    else if (w == 0)
    {
        w = h * pixelWidth / pixelHeight;
    }
    else if (h == 0)
    {
        h = w * pixelHeight / pixelWidth;
    }
    HPDF_Page_DrawImage(m_lib->page, static_cast<HPDF_Image>(image), static_cast<HPDF_REAL>(x * m_k),
                        static_cast<HPDF_REAL>((m_pageHeight - y - h) * m_k), static_cast<HPDF_REAL>(w * m_k),
                        static_cast<HPDF_REAL>(h * m_k));
    m_lib->Check();
    // Reports the whole document's state, so an earlier failure also gives false here.
    return !m_lib->failed;
}

bool PdfDocument::SaveToBytes(std::string& bytes)
{
    bytes.clear();
    if (m_lib->doc == nullptr || m_lib->failed)
        return false;
    // The whole document into the library's memory stream, then out of it in one read of its exact
    // size (a read past its end counts as an error). The stream is rewound before the read: a second
    // save leaves its read position in the buffer of the first, which is freed by then.
    bool saved = HPDF_SaveToStream(m_lib->doc) == HPDF_OK;
    // A stream of size 0 counts as a failed save.
    const HPDF_UINT32 size = saved ? HPDF_GetStreamSize(m_lib->doc) : 0;
    saved = saved && size > 0 && HPDF_ResetStream(m_lib->doc) == HPDF_OK;
    if (saved)
    {
        bytes.resize(size);
        HPDF_UINT32 read = size;
        saved = HPDF_ReadFromStream(m_lib->doc, reinterpret_cast<HPDF_BYTE*>(&bytes[0]), &read) == HPDF_OK &&
                read == size;
    }
    if (!saved)
        bytes.clear();
    // The document itself is sound: it may still be saved again.
    m_lib->error = HPDF_OK;
    HPDF_ResetError(m_lib->doc);
    return saved;
}

bool PdfDocument::SaveAsFile(const wxString& path)
{
    std::string bytes;
    // No file is written when the document cannot produce its bytes.
    return SaveToBytes(bytes) && ReplacingFile::WriteWhole(path, bytes).Ok();
}
