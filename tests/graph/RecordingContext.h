#pragma once

#include "graph/QelGraphicsContextDC.h"

#include <wx/string.h>

#include <map>
#include <string>
#include <vector>

// A drawing interface that logs every call with its coordinates, so layout arithmetic can be
// checked against exact numbers. Text sizes come from a table (extents) or, for other texts, from
// a rule in the current font's size. With an inner interface it also forwards every call there
// and takes text sizes from it: a recording of a real drawing.
class RecordingContext final : public QelGraphicsContextDC
{
public:
    struct Call
    {
        std::string op;
        wxString text;
        double x = 0, y = 0;      // as passed
        double ax = 0, ay = 0;    // shifted by the accumulated origin
        double w = 0, h = 0;      // rectangle size, text extent
        double angle = 0;         // DrawText, degrees
        double pointSize = 0;     // SetFont: the size the font really has
        wxColour colour;          // SetFont
        wxPen pen;                // SetPen
        wxBrush brush;            // SetBrush
        wxFont font;              // SetFont
    };

    // One stroke: the pen in force and the path's points (absolute) since its BeginPath.
    struct Stroke
    {
        wxPen pen;
        std::vector<Call> points; // MoveToPoint / AddLineToPoint calls
    };

    RecordingContext(const wxRect& rect, bool screen, QelGraphicsContextDC* inner = nullptr);

    // Fixed sizes of particular texts.
    std::map<wxString, std::pair<double, double>> extents;
    // Other texts: width per character and height, both per point of the current font's size.
    double widthPerCharPerPoint = 0.6;
    double heightPerPoint = 1.5;

    std::vector<Call> calls;

    std::vector<Call> Calls(const std::string& op) const;
    std::vector<Stroke> Strokes() const;
    // The DrawText calls, in order.
    std::vector<Call> Texts() const { return Calls("DrawText"); }
    const Call* FindText(const wxString& text) const;
    // Every coordinate and size handed to the interface is a finite number.
    bool AllFinite() const;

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
    wxRect GetRect() override { return m_rect; }
    double GetScale() override { return 1.0; }
    bool IsScreen() override { return m_screen; }

private:
    Call& Add(const std::string& op, double x = 0, double y = 0);

    wxRect m_rect;
    bool m_screen;
    QelGraphicsContextDC* m_inner;
    double m_originX;
    double m_originY;
    double m_pointSize = 10;
    wxPoint2DDouble m_current;
};
