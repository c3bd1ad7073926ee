// The drawing interface over a real graphics context, drawing into an image: where its origin
// puts things, what its text angle does, and what it does with paths.
#include "graph/QelGraphicsContextDC_GraphicsContext.h"

#include <gtest/gtest.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace
{
using Wrapper = std::unique_ptr<QelGraphicsContextDC_GraphicsContext>;
using MakeWrapper = std::function<Wrapper(wxGraphicsContext*)>;
using Drawing = std::function<void(QelGraphicsContextDC&)>;

// Draws into a white image of w x h through the wrapper that make builds; returns the image.
wxImage DrawInto(int w, int h, const MakeWrapper& make, const Drawing& draw)
{
    wxImage image(w, h);
    image.SetRGB(wxRect(0, 0, w, h), 255, 255, 255);
    {
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
        EXPECT_TRUE(gc);
        if (!gc)
            return image;
        gc->SetAntialiasMode(wxANTIALIAS_NONE);
        const Wrapper dc = make(gc.get());
        draw(*dc);
    } // the context reaches the image when it is deleted
    return image;
}

// The report's form: origin at the rectangle's corner.
wxImage DrawAt(int w, int h, const wxRect& rect, const Drawing& draw)
{
    const MakeWrapper make = [&](wxGraphicsContext* gc) {
        return std::make_unique<QelGraphicsContextDC_GraphicsContext>(gc, rect, false);
    };
    return DrawInto(w, h, make, draw);
}

// A 2-unit red pen with square ends, so a line covers exactly its length.
wxPen RedLinePen()
{
    wxPen pen(*wxRED, 2);
    pen.SetCap(wxCAP_BUTT);
    return pen;
}

bool IsWhite(const wxImage& image, int x, int y)
{
    return image.GetRed(x, y) == 255 && image.GetGreen(x, y) == 255 && image.GetBlue(x, y) == 255;
}

bool IsRed(const wxImage& image, int x, int y)
{
    return image.GetRed(x, y) > 200 && image.GetGreen(x, y) < 60 && image.GetBlue(x, y) < 60;
}

// The bounding box of all pixels that are not white.
wxRect InkBox(const wxImage& image)
{
    int x0 = image.GetWidth(), y0 = image.GetHeight(), x1 = -1, y1 = -1;
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        for (int x = 0; x < image.GetWidth(); ++x)
        {
            if (IsWhite(image, x, y))
                continue;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
    }
    return x1 < 0 ? wxRect() : wxRect(wxPoint(x0, y0), wxPoint(x1, y1));
}

void RedSquare(QelGraphicsContextDC& dc)
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxRED_BRUSH);
    dc.DrawRectangle(0, 0, 10, 10);
}
} // namespace

// Every coordinate is shifted by the origin; translations add up; the rect form starts at the
// rectangle's corner; the rectangle itself is never moved.
TEST(DrawingInterface, OriginAndTranslate)
{
    struct Case
    {
        const char* name;
        wxRect rect;
        std::vector<std::pair<double, double>> translations;
        wxPoint expectedCorner;
    };
    const Case cases[] = {
        {"no translation", wxRect(0, 0, 40, 30), {}, wxPoint(0, 0)},
        {"translated", wxRect(0, 0, 40, 30), {{5, 7}}, wxPoint(5, 7)},
        {"two translations", wxRect(0, 0, 40, 30), {{5, 7}, {1, 1}}, wxPoint(6, 8)},
        {"rect form", wxRect(3, 4, 100, 50), {}, wxPoint(3, 4)},
        {"rect form translated", wxRect(3, 4, 100, 50), {{5, 7}}, wxPoint(8, 11)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        wxRect reported;
        const wxImage image = DrawAt(40, 30, c.rect, [&](QelGraphicsContextDC& dc) {
            for (const auto& [dx, dy] : c.translations)
                dc.Translate(dx, dy);
            RedSquare(dc);
            reported = dc.GetRect();
        });
        EXPECT_EQ(reported, c.rect);
        EXPECT_EQ(InkBox(image), wxRect(c.expectedCorner, wxSize(10, 10)));
        EXPECT_TRUE(IsRed(image, c.expectedCorner.x, c.expectedCorner.y));
    }
}

// The window form takes its origin from the argument, not from the rectangle.
TEST(DrawingInterface, ExplicitOrigin)
{
    bool screen = false;
    double scale = 0;
    const wxImage image = DrawInto(
        40, 30,
        [](wxGraphicsContext* gc) {
            return std::make_unique<QelGraphicsContextDC_GraphicsContext>(gc, wxPoint2DDouble(12, 3),
                                                                          wxRect(3, 4, 40, 30), true);
        },
        [&](QelGraphicsContextDC& dc) {
            RedSquare(dc);
            screen = dc.IsScreen();
            scale = dc.GetScale();
        });
    EXPECT_EQ(InkBox(image), wxRect(12, 3, 10, 10));
    EXPECT_TRUE(screen);
    EXPECT_EQ(scale, 1.0);
    DrawAt(10, 10, wxRect(0, 0, 10, 10), [&](QelGraphicsContextDC& dc) {
        EXPECT_FALSE(dc.IsScreen());
        EXPECT_EQ(dc.GetScale(), 1.0);
    });
}

// Paths: points are placed when they are added (a later translation does not move them); the
// current point includes the origin; an empty path strokes nothing; a path extended before any
// BeginPath is drawn rather than crashing on a null path.
TEST(DrawingInterface, Paths)
{
    wxPoint2DDouble current;
    wxImage image = DrawAt(60, 30, wxRect(10, 10, 60, 30), [&](QelGraphicsContextDC& dc) {
        dc.SetPen(RedLinePen());
        dc.BeginPath();
        dc.MoveToPoint(0, 0);
        dc.Translate(30, 0);
        dc.AddLineToPoint(0, 0);
        current = dc.GetCurrentPoint();
        dc.StrokePath();
    });
    EXPECT_EQ(current, wxPoint2DDouble(40, 10));
    const wxRect line = InkBox(image);
    EXPECT_EQ(line.GetLeft(), 10);
    EXPECT_EQ(line.GetRight(), 39);
    EXPECT_NEAR(line.GetTop(), 9, 1);
    EXPECT_LE(line.GetHeight(), 2);

    image = DrawAt(60, 30, wxRect(0, 0, 60, 30), [](QelGraphicsContextDC& dc) {
        dc.SetPen(RedLinePen());
        dc.BeginPath();
        dc.StrokePath();
        dc.StrokePath();
    });
    EXPECT_TRUE(InkBox(image).IsEmpty());

    image = DrawAt(60, 30, wxRect(0, 0, 60, 30), [&](QelGraphicsContextDC& dc) {
        current = dc.GetCurrentPoint();
        dc.StrokePath();
        dc.SetPen(RedLinePen());
        dc.MoveToPoint(5, 5);
        dc.AddLineToPoint(25, 5);
        dc.StrokePath();
    });
    EXPECT_EQ(current, wxPoint2DDouble(0, 0));
    EXPECT_EQ(InkBox(image).GetLeft(), 5);
    EXPECT_EQ(InkBox(image).GetRight(), 24);
}

// Text: angle 0 runs right from its top-left corner; 90 degrees reads upward with its top to the
// left, so the text occupies x .. x + height and y - width .. y. A font set through its native
// description measures as the font itself.
TEST(DrawingInterface, TextAngleAndFonts)
{
    const wxFont font(wxFontInfo(14).Family(wxFONTFAMILY_SWISS));
    const wxString text = "HHHHHH";
    double w = 0, h = 0, wByDescription = 0, hByDescription = 0;
    const wxImage flat = DrawAt(200, 200, wxRect(0, 0, 200, 200), [&](QelGraphicsContextDC& dc) {
        dc.SetFont(font.GetNativeFontInfoDesc(), true, *wxBLACK, font.GetPointSize());
        dc.GetTextExtent(text, &wByDescription, &hByDescription);
        dc.SetFont(font, *wxBLACK);
        dc.GetTextExtent(text, &w, &h);
        dc.Translate(20, 30);
        dc.DrawText(text, 10, 20, 0);
    });
    EXPECT_GT(w, 20);
    EXPECT_DOUBLE_EQ(wByDescription, w);
    EXPECT_DOUBLE_EQ(hByDescription, h);
    const wxRect flatBox = InkBox(flat);
    EXPECT_NEAR(flatBox.GetLeft(), 30, 3);
    EXPECT_GE(flatBox.GetTop(), 50);
    EXPECT_LE(flatBox.GetBottom(), 50 + h);
    EXPECT_NEAR(flatBox.GetWidth(), w, 4);

    const wxImage upward = DrawAt(200, 200, wxRect(0, 0, 200, 200), [&](QelGraphicsContextDC& dc) {
        dc.SetFont(font, *wxBLACK);
        dc.DrawText(text, 50, 150, 90);
    });
    const wxRect box = InkBox(upward);
    EXPECT_GE(box.GetLeft(), 50);
    EXPECT_LE(box.GetRight(), 50 + h);
    EXPECT_NEAR(box.GetBottom(), 150, 3);
    EXPECT_NEAR(box.GetHeight(), w, 4);
}
