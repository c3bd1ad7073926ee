#pragma once

#include "QelGraphicsContextDC.h"

#include <wx/graphics.h>

// The drawing interface over a toolkit graphics context. It shifts every coordinate by its own
// origin (moved by Translate) and never touches the context's transformation, so a path point
// keeps its position when the origin moves later. One wrapper serves one drawing; it must not
// outlive the context, which its creator deletes after the drawing.
class QelGraphicsContextDC_GraphicsContext final : public QelGraphicsContextDC
{
public:
    // Origin at the rectangle's top-left corner.
    QelGraphicsContextDC_GraphicsContext(wxGraphicsContext* gc, const wxRect& rect, bool screen);
    QelGraphicsContextDC_GraphicsContext(wxGraphicsContext* gc, const wxPoint2DDouble& origin, const wxRect& rect,
                                         bool screen);

    void SetFont(const wxFont& font, const wxColour& colour) override;
    void SetFont(const wxString& nativeFontDescription, bool useDescription, const wxColour& colour,
                 double pointSize) override;
    void DrawText(const wxString& text, double x, double y, double angle) override;
    void SetPen(const wxPen& pen) override;
    void SetBrush(const wxBrush& brush) override;
    void BeginPath() override;
    void MoveToPoint(double x, double y) override;
    void AddLineToPoint(double x, double y) override;
    wxPoint2DDouble GetCurrentPoint() override;
    void StrokePath() override;
    void DrawRectangle(double x, double y, double width, double height) override;
    void GetTextExtent(const wxString& text, double* width, double* height) override;
    void Translate(double dx, double dy) override;
    wxRect GetRect() override;
    double GetScale() override;
    bool IsScreen() override;

private:
    // A path is extended before any BeginPath: start one rather than touch a null path.
    void EnsurePath();

    wxGraphicsContext* m_gc;
    wxGraphicsPath m_path;
    double m_originX;
    double m_originY;
    wxRect m_rect;
    bool m_screen;
    wxRealPoint m_dpi; // the context's resolution, for its fonts
};
