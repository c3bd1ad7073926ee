#pragma once

#include <wx/brush.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/geometry.h>
#include <wx/pen.h>
#include <wx/string.h>

// The small canvas all graph drawing goes through, so that one drawing routine serves the graph
// window and the report image alike. Coordinates are in the canvas's units (pixels on screen).
class QelGraphicsContextDC
{
public:
    // Font and text colour of later texts and text measurements.
    virtual void SetFont(const wxFont& font, const wxColour& colour) = 0;
    // The same from a native font description, which carries the size; the flag and the point
    // size are kept for callers' symmetry and not used.
    virtual void SetFont(const wxString& nativeFontDescription, bool useDescription, const wxColour& colour,
                         double pointSize) = 0;
    // angle in degrees; 90 reads upward, anchored at the text's top-left corner.
    virtual void DrawText(const wxString& text, double x, double y, double angle) = 0;
    virtual void SetPen(const wxPen& pen) = 0;
    virtual void SetBrush(const wxBrush& brush) = 0;
    // Starts a new, empty path; an unstroked earlier path is dropped.
    virtual void BeginPath() = 0;
    virtual void MoveToPoint(double x, double y) = 0;
    virtual void AddLineToPoint(double x, double y) = 0;
    virtual wxPoint2DDouble GetCurrentPoint() = 0;
    // Strokes the current path with the current pen; the path stays current.
    virtual void StrokePath() = 0;
    // Filled with the current brush, outlined with the current pen.
    virtual void DrawRectangle(double x, double y, double width, double height) = 0;
    virtual void GetTextExtent(const wxString& text, double* width, double* height) = 0;
    // Moves the origin that every later coordinate is shifted by.
    virtual void Translate(double dx, double dy) = 0;
    // The drawing rectangle given at construction.
    virtual wxRect GetRect() = 0;
    // Pixel distances of the drawing code are divided by this.
    virtual double GetScale() = 0;
    // True when drawing for the window, false for the report.
    virtual bool IsScreen() = 0;
    // A plain rectangle by another name; nothing calls it yet.
    virtual void FillRectangle(double x, double y, double width, double height)
    {
        DrawRectangle(x, y, width, height);
    }
    // Nothing to flush: the drawing reaches its target when the context is deleted.
    virtual void Flush() {}

protected:
    // Wrappers live on their creator's stack; nothing is deleted through this interface.
    ~QelGraphicsContextDC() = default;
};
