/*
 * Implements the drawing interface by forwarding each call to a wxGraphicsContext. The stored
 * origin is added to every position before it reaches the context, while widths, heights and text
 * extents pass through unchanged. Lines gather in a member path, made on the first point when no
 * BeginPath came first, and reach the context only at StrokePath. Fonts are made at the resolution
 * read once by the constructor.
 */
#include "QelGraphicsContextDC_GraphicsContext.h"

namespace
{
constexpr double Pi = 3.141592653589793;
}

QelGraphicsContextDC_GraphicsContext::QelGraphicsContextDC_GraphicsContext(wxGraphicsContext* gc, const wxRect& rect,
                                                                           bool screen)
    : QelGraphicsContextDC_GraphicsContext(gc, wxPoint2DDouble(rect.x, rect.y), rect, screen)
{
}

QelGraphicsContextDC_GraphicsContext::QelGraphicsContextDC_GraphicsContext(wxGraphicsContext* gc,
                                                                           const wxPoint2DDouble& origin,
                                                                           const wxRect& rect, bool screen)
    : m_gc(gc), m_originX(origin.m_x), m_originY(origin.m_y), m_rect(rect), m_screen(screen)
{
    wxASSERT(m_gc);
    // A graph sets its font a dozen times; asking the context for its resolution each time
    // costs a round trip to the display server on GTK, so it is asked once.
    m_gc->GetDPI(&m_dpi.x, &m_dpi.y);
}

void QelGraphicsContextDC_GraphicsContext::SetFont(const wxFont& font, const wxColour& colour)
{
    // An invalid font clears the context's font; otherwise a graphics font is made at the cached
    // resolution, with the colour part of it.
    m_gc->SetFont(font.IsOk() ? m_gc->GetRenderer()->CreateFontAtDPI(font, m_dpi, colour) : wxNullGraphicsFont);
}

void QelGraphicsContextDC_GraphicsContext::SetFont(const wxString& nativeFontDescription, bool, const wxColour& colour,
                                                   double)
{
    // The description alone gives the font, its size included.
    SetFont(wxFont(nativeFontDescription), colour);
}

void QelGraphicsContextDC_GraphicsContext::DrawText(const wxString& text, double x, double y, double angle)
{
    // The angle goes from degrees to radians, so 90 becomes Pi/2. With origin (10, 20), a text at
    // (5, 5) lands at (15, 25).
    m_gc->DrawText(text, x + m_originX, y + m_originY, angle / 180 * Pi);
}

void QelGraphicsContextDC_GraphicsContext::SetPen(const wxPen& pen)
{
    m_gc->SetPen(pen);
}

void QelGraphicsContextDC_GraphicsContext::SetBrush(const wxBrush& brush)
{
    m_gc->SetBrush(brush);
}

void QelGraphicsContextDC_GraphicsContext::BeginPath()
{
    m_path = m_gc->CreatePath();
}

void QelGraphicsContextDC_GraphicsContext::EnsurePath()
{
    if (m_path.IsNull())
        BeginPath();
}

void QelGraphicsContextDC_GraphicsContext::MoveToPoint(double x, double y)
{
    EnsurePath();
    m_path.MoveToPoint(x + m_originX, y + m_originY);
}

void QelGraphicsContextDC_GraphicsContext::AddLineToPoint(double x, double y)
{
    EnsurePath();
    m_path.AddLineToPoint(x + m_originX, y + m_originY);
}

wxPoint2DDouble QelGraphicsContextDC_GraphicsContext::GetCurrentPoint()
{
    // With no path yet this answers (0, 0). A path's point already includes the origin, unlike the
    // coordinates passed in.
    if (m_path.IsNull())
        return wxPoint2DDouble(0, 0);
    return m_path.GetCurrentPoint();
}

void QelGraphicsContextDC_GraphicsContext::StrokePath()
{
    if (!m_path.IsNull())
        m_gc->StrokePath(m_path);
}

void QelGraphicsContextDC_GraphicsContext::DrawRectangle(double x, double y, double width, double height)
{
    // Only the corner is shifted, since width and height are sizes.
    m_gc->DrawRectangle(x + m_originX, y + m_originY, width, height);
}

void QelGraphicsContextDC_GraphicsContext::GetTextExtent(const wxString& text, double* width, double* height)
{
    m_gc->GetTextExtent(text, width, height);
}

void QelGraphicsContextDC_GraphicsContext::Translate(double dx, double dy)
{
    // Moves add up: Translate(5, 0) twice shifts later coordinates by 10.
    m_originX += dx;
    m_originY += dy;
}

wxRect QelGraphicsContextDC_GraphicsContext::GetRect()
{
    return m_rect;
}

double QelGraphicsContextDC_GraphicsContext::GetScale()
{
    // Fixed at 1, so the drawing code's pixel distances pass unscaled.
    return 1.0;
}

bool QelGraphicsContextDC_GraphicsContext::IsScreen()
{
    return m_screen;
}
