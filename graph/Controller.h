#pragma once

#include "GraphLayout.h"

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <memory>

class Calculation;
class QelGraphicsContextDC;

// What the graph takes from the system: the default GUI font every graph font is derived from,
// and the window's background and text colours (used on screen only).
struct GraphStyle
{
    wxFont guiFont;
    wxColour windowBackground;
    wxColour windowText;
};

// The normalization graph of one chamber: repaints itself every 150 ms while it is on screen,
// recalculating the shared calculation each time, and draws the same graph into the PDF report's
// image.
class Controller : public wxWindow
{
public:
    Controller(std::shared_ptr<Calculation> calculation, wxWindow* parent, wxWindowID id, const wxPoint& pos,
               const wxSize& size);
    ~Controller() override;

    // Draws the whole graph into dc's rectangle as the calculation stands (no recalculation):
    // on screen when dc says so, else as the report's picture.
    void DrawAll(QelGraphicsContextDC* dc);

    // The fonts and colours of this system and window.
    GraphStyle SystemStyle() const;

    // The drawing itself, without a window: everything comes from the arguments.
    static void DrawAll(QelGraphicsContextDC* dc, const Calculation& calculation, const GraphStyle& style);
    // The inside of the white plot area of the given size; dc's origin is its top-left corner.
    static void DrawGraph(QelGraphicsContextDC* dc, wxSize size, const Calculation& calculation,
                          const GraphStyle& style);

    // The data layers over a w x h data area at (x0, y0).
    static void DrawReadings(QelGraphicsContextDC* dc, double x0, double y0, double w, double h,
                             const axis_data& xAxis, const axis_data& yAxis, const Calculation& calculation);
    static void DrawIsobar(QelGraphicsContextDC* dc, double x0, double y0, double w, double h, const axis_data& xAxis,
                           const axis_data& yAxis, const Calculation& calculation, const wxFont& guiFont);
    static void GraphDrawLine(QelGraphicsContextDC* dc, double x0, double y0, double w, double h,
                              const axis_data& xAxis, const axis_data& yAxis, const Calculation& calculation);
    static void DrawICMarkers(QelGraphicsContextDC* dc, double x0, double y0, double w, double h,
                              const axis_data& xAxis, const axis_data& yAxis, const Calculation& calculation,
                              const wxFont& guiFont);
    // One reading's marker: an X of 2 x 5 units centred on (x, y).
    static void DrawCross(QelGraphicsContextDC* dc, double x, double y);

    // The GUI font lowered a point at a time until the longest status line fits into half the
    // graph's width, but not below GraphLayout::MinFittedPointSize. Leaves it set in dc.
    static wxFont FitFont(QelGraphicsContextDC* dc, const wxFont& guiFont, int half);

private:
    void OnTimer(wxTimerEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnSize(wxSizeEvent& event);

    std::unique_ptr<wxTimer> m_timer;
    std::shared_ptr<Calculation> m_calculation;

    wxDECLARE_EVENT_TABLE();
};
