/*
 * Draws a chamber's normalization graph, either in a window or into any other QelGraphicsContextDC
 * handed to the static DrawAll. The timer, mouse and size events only queue a repaint. Each paint
 * restarts a stopped timer, recalculates the shared Calculation and calls DrawAll. DrawAll sizes
 * the fonts, paints the background, titles and status line, then moves the origin to the white
 * plot area for DrawGraph. DrawGraph lays out the grid and ticks with GraphLayout, settles the
 * axis ranges, moves the origin again to the data area, and stacks readings, isobar, fitted curve
 * and IC markers, each only when the calculation's state allows it.
 */
#include "Controller.h"

#include "Calculation.h"
#include "QelGraphicsContextDC_GraphicsContext.h"

#include <wx/dcbuffer.h>
#include <wx/graphics.h>
#include <wx/settings.h>

#include <algorithm>
#include <cmath>

namespace
{
// Repaint period of the graph window.
constexpr int RepaintMilliseconds = 150;
// Used only to turn the isobar label's angle from radians into the degrees DrawText takes.
constexpr double Pi = 3.141592653589793;
// Font scales: a step down is 5/6, a step up 6/5.
constexpr float Smaller = 0.8333333f;
// The two scales are reciprocal, so a step up after a step down returns about the original size;
// the status font is two steps up (×1.44) and the axis labels two steps down.
constexpr float Larger = 1.2f;

// FitFont measures this successful status line and shrinks every graph font until it fits into
// half the width.
const char* const FitSample = "Normalization successful - Go to micrometer position 5537";
// On screen the height of this text sets the height of the top band.
const char* const BandSample = "Micrometer X1 = 123423";
// Measured in whatever font DrawAll left set; its width decides how far the grid starts from the
// plot area's left edge.
const char* const MarginSample = "1000";

// Colours are made when used, not during static initialisation.
wxColour ReportBackground()
{
    return wxColour(240, 240, 240);
}
wxColour GridColour()
{
    return wxColour(204, 255, 255);
}
wxColour CurveColour()
{
    return wxColour(30, 144, 255);
}

// Sets a font through its native description, as the texts of the frame and the isobar are set.
void SetFontByDescription(QelGraphicsContextDC* dc, const wxFont& font, const wxColour& colour)
{
    // The font is passed as its native description string plus its point size, not as a wxFont.
    dc->SetFont(font.GetNativeFontInfoDesc(), true, colour, font.GetPointSize());
}

// Mapped points are checked before drawing, so a reading, isobar end or label position that comes
// out infinite or NaN is skipped rather than drawn.
bool IsFinite(double x, double y)
{
    return std::isfinite(x) && std::isfinite(y);
}
} // namespace

// The timer is not in this table; the constructor binds it, because its id exists only once the
// timer is made.
wxBEGIN_EVENT_TABLE(Controller, wxWindow)
    EVT_PAINT(Controller::OnPaint)
    EVT_MOTION(Controller::OnMouseMove)
    EVT_SIZE(Controller::OnSize)
wxEND_EVENT_TABLE()

Controller::Controller(std::shared_ptr<Calculation> calculation, wxWindow* parent, wxWindowID id,
                       const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, id, pos, size, 0, wxPanelNameStr), m_calculation(std::move(calculation))
{
    // wxASSERT only reports; OnPaint and DrawAll still test the pointer.
    wxASSERT(m_calculation);
    // The timer's owner is this window, so its events come here.
    m_timer = std::make_unique<wxTimer>(this, wxID_ANY);
    // Binding by the timer's id keeps other timers' events out of OnTimer.
    Bind(wxEVT_TIMER, &Controller::OnTimer, this, m_timer->GetId());
    m_timer->Start(RepaintMilliseconds, wxTIMER_CONTINUOUS);
    // DrawAll fills the whole rectangle first, so no background erase is needed; this style is
    // what wxAutoBufferedPaintDC expects.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
}

Controller::~Controller()
{
    // The timer is stopped before the unique_ptr deletes it along with the window.
    m_timer->Stop();
}

void Controller::OnTimer(wxTimerEvent&)
{
    // A graph off screen (its notebook page not selected) cannot be seen repainting: its timer
    // rests, so that it does not wake the whole program seven times a second for nothing. The
    // paint that comes with showing it again restarts the cycle.
    if (!IsShownOnScreen())
    {
        m_timer->Stop();
        return;
    }
    // At 150 ms this is about seven refreshes a second; the paint that follows does the
    // recalculation.
    Refresh(true, nullptr);
}

void Controller::OnMouseMove(wxMouseEvent&)
{
    // Any pointer movement over the graph also queues a repaint, between timer ticks.
    Refresh(true, nullptr);
}

void Controller::OnSize(wxSizeEvent& event)
{
    Refresh(true, nullptr);
    // Skip lets the default size handling run as well.
    event.Skip();
}

void Controller::OnPaint(wxPaintEvent&)
{
    // This restarts the timer that OnTimer stopped while the graph was hidden.
    if (!m_timer->IsRunning())
        m_timer->Start(RepaintMilliseconds, wxTIMER_CONTINUOUS);
    // Drawing goes into a buffer that is copied to the window when paintDC is destroyed, after gc.
    wxAutoBufferedPaintDC paintDC(this);
    // If no graphics context can be made, the paint ends with nothing drawn.
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(paintDC));
    if (!gc || !m_calculation)
        return;
    QelGraphicsContextDC_GraphicsContext dc(gc.get(), wxPoint2DDouble(0, 0),
                                            wxRect(GetClientAreaOrigin(), GetClientSize()), true);
    // The static DrawAll never calculates, so each paint recalculates first and the graph shows
    // the readings as they are at that moment.
    m_calculation->Calculate();
    DrawAll(&dc);
    // Deleting the context brings the drawing onto the buffered DC.
}

GraphStyle Controller::SystemStyle() const
{
    return {wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT), GetBackgroundColour(),
            wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT)};
}

void Controller::DrawAll(QelGraphicsContextDC* dc)
{
    // wxCHECK_RET reports and returns when there is no calculation.
    wxCHECK_RET(m_calculation, "Controller has no calculation");
    DrawAll(dc, *m_calculation, SystemStyle());
}

wxFont Controller::FitFont(QelGraphicsContextDC* dc, const wxFont& guiFont, int half)
{
    wxFont font = guiFont;
    for (;;)
    {
        dc->SetFont(font, *wxBLACK);
        double width = 0, height = 0;
        dc->GetTextExtent(FitSample, &width, &height);
        // The loop ends when the text fits, when the width is NaN, or at the minimum point size.
        // Example: with half 300 and the sample 340 wide at 9 pt, it tries 8 pt, then 7 pt, and so
        // on.
        if (!(width > half) || font.GetPointSize() <= GraphLayout::MinFittedPointSize)
            return font;
        font.SetPointSize(font.GetPointSize() - 1);
    }
}

void Controller::DrawAll(QelGraphicsContextDC* dc, const Calculation& calculation, const GraphStyle& style)
{
    const wxRect rect = dc->GetRect();
    const double W = rect.width;
    const double H = rect.height;
    // Integer half width, used to centre the status line and the x title.
    const int half = rect.width / 2;
    const int status = calculation.m_Status;
    const double x1 = calculation.m_X1;
    const bool screen = dc->IsScreen();

    // Every text font below comes from this fitted one: status two steps up, titles one step down,
    // band text bold one step up.
    const wxFont fitted = FitFont(dc, style.guiFont, half);
    const wxFont statusFont = fitted.Scaled(Larger).Scaled(Larger);
    const wxFont titleFont = fitted.Scaled(Smaller);
    const wxFont bandFont = fitted.Scaled(Larger).Bold();

    // On screen the window's own background is used; any other context gets the fixed report
    // colour.
    dc->SetBrush(wxBrush(screen ? style.windowBackground : ReportBackground(), wxBRUSHSTYLE_SOLID));
    dc->DrawRectangle(0, 0, W, H);

    // StatusText returns empty for statuses it does not list, hence the second check.
    if (screen && status != NormalizationStatus::None)
    {
        SetFontByDescription(dc, statusFont, style.windowText);
        const wxString text = GraphLayout::StatusText(status, x1);
        if (!text.empty())
        {
            double tw = 0, th = 0;
            dc->GetTextExtent(text, &tw, &th);
            dc->DrawText(text, half - tw / 2, 0, 0);
        }
    }

    SetFontByDescription(dc, titleFont, screen ? style.windowText : *wxBLACK);
    double aw = 0, ah = 0;
    dc->GetTextExtent("Resting Wall Tension", &aw, &ah);
    // The text is rotated 90 degrees, so its width aw is its length along the axis. Starting at
    // H/2 + aw/2 centres it vertically: with H 400 and aw 120 it runs from y 260 up to y 140. Its
    // height ah becomes the left column in PlotAreaOf.
    dc->DrawText("Resting Wall Tension", 2, rect.height / 2 + aw / 2, 90);
    const wxString xTitle = wxString::FromUTF8("Internal circumference (\xC2\xB5m)");
    double bw = 0, bh = 0;
    dc->GetTextExtent(xTitle, &bw, &bh);
    // Centred on the half width, 2 units above the bottom edge.
    dc->DrawText(xTitle, half - bw / 2, H - 2 - bh, 0);

    // The top band leaves room for the page's X1 line on screen; the font set here is the one the
    // plot measures its left margin in.
    double band = 8;
    if (screen)
    {
        SetFontByDescription(dc, bandFont, *wxBLACK);
        double cw = 0, ch = 0;
        dc->GetTextExtent(BandSample, &cw, &ch);
        // Text height plus 4 above and 4 below: a 16-unit line gives a 24-unit band. Other
        // contexts keep 8.
        band = ch + 4 + 4;
    }

    const GraphLayout::PlotArea area = GraphLayout::PlotAreaOf(W, H, ah, bh, band);
    dc->SetPen(*wxTRANSPARENT_PEN);
    dc->SetBrush(*wxWHITE_BRUSH);
    dc->DrawRectangle(area.left, area.top, area.width, area.height);
    // DrawGraph's origin becomes the plot area's top-left corner; its size is truncated to whole
    // units.
    dc->Translate(area.left, area.top);
    DrawGraph(dc, wxSize(static_cast<int>(area.width), static_cast<int>(area.height)), calculation, style);
}

void Controller::DrawGraph(QelGraphicsContextDC* dc, wxSize size, const Calculation& calculation,
                           const GraphStyle& style)
{
    using namespace GraphLayout;
    const double w = size.GetWidth();
    const double h = size.GetHeight();
    // Margins are divided by the context's scale; at scale 2, Margin10 becomes 5 units.
    const double scale = dc->GetScale();
    const double m2 = Margin2 / scale;
    const double m5 = Margin5 / scale;
    const double m10 = Margin10 / scale;
    const bool screen = dc->IsScreen();
    const wxFont labelFont = style.guiFont.Scaled(Smaller).Scaled(Smaller);

    double tw = 0, th = 0;
    dc->GetTextExtent(MarginSample, &tw, &th);
    // See PlotGeometryOf for a worked layout.
    const PlotGeometry g = PlotGeometryOf(w, h, tw, th, scale);
    // A window too small to leave a data area gets only its white plot area.
    if (!(g.plotW > 0 && g.plotH > 0))
        return;

    dc->SetPen(wxPen(GridColour(), 1, wxPENSTYLE_SOLID));
    dc->BeginPath();
    // Forty lines each way. The horizontal ones start m2 below the top, and the vertical ones
    // start at g.left.
    for (int j = 0; j < GridSteps; ++j)
    {
        const double y = m2 + j * g.stepY;
        dc->MoveToPoint(g.left, y);
        dc->AddLineToPoint(g.left + g.plotW, y);
    }
    for (int j = 0; j < GridSteps; ++j)
    {
        const double x = g.left + j * g.stepX;
        dc->MoveToPoint(x, m2);
        dc->AddLineToPoint(x, g.plotH + m2);
    }
    dc->StrokePath();

    axis_data xAxis, yAxis;
    ComputeAxisRanges(calculation, xAxis, yAxis);
    // The repair must come before the divisions below, which would be infinite on a zero-width
    // range.
    MakeAxesDrawable(xAxis, yAxis);

    dc->BeginPath();
    dc->SetPen(*wxBLACK_PEN);
    dc->SetFont(screen ? labelFont : labelFont.Scaled(Smaller).Scaled(Smaller), *wxBLACK);
    const double xs = g.plotW / (xAxis.max - xAxis.min);
    const double ys = g.plotH / (yAxis.max - yAxis.min);
    for (int k = 0; k < TickCount; ++k)
    {
        // k runs from 0 to 37, so ticks sit at grid steps 2 to 39.
        const double y = (k + 2) * g.stepY;
        // k = 0, 4, …, 36 gives ten labelled ticks on each axis.
        const bool full = k % TicksPerLabel == 0;
        dc->MoveToPoint(g.left - (full ? m10 : m5), y);
        dc->AddLineToPoint(g.left, y);
        // Only full ticks carry a number: at every tick the x labels would run into one another.
        if (!full)
            continue;
        // Inverts the mapping, since y grows downward. With yAxis.min 0, plotH 330 and ys 33, a
        // tick at y 33 reads (330 − 33) / 33 = 9.00.
        const wxString label = wxString::Format("%.2f", yAxis.min + (g.plotH - y) / ys);
        double lw = 0, lh = 0;
        dc->GetTextExtent(label, &lw, &lh);
        // Right-aligned, ending m2 short of the long tick.
        dc->DrawText(label, g.left - m2 - m10 - lw, m2 + y - lh / 2, 0);
    }
    for (int k = 0; k < TickCount; ++k)
    {
        const double x = g.left + (k + 2) * g.stepX;
        const bool full = k % TicksPerLabel == 0;
        dc->MoveToPoint(x, g.plotH + (full ? m10 : m5));
        dc->AddLineToPoint(x, g.plotH);
        if (!full)
            continue;
        const wxString label = wxString::Format("%.2f", xAxis.min + (x - g.left) / xs);
        double lw = 0, lh = 0;
        dc->GetTextExtent(label, &lw, &lh);
        // Centred under its tick, below the long tick with an m2 gap.
        dc->DrawText(label, x - lw / 2, g.plotH + m10 + m2, 0);
    }
    dc->StrokePath();

    // The data layers now draw with their origin at the data area's top-left. Grid and ticks are
    // drawn even when there is no zero point.
    dc->Translate(g.left, m2);
    if (!calculation.HasZeroPoint())
        return;
    // The layers go in this order, each over the last: crosses, isobar, fitted curve (two readings
    // and at least Success), IC markers (exactly Success).
    DrawReadings(dc, 0, 0, g.plotW, g.plotH, xAxis, yAxis, calculation);
    if (!calculation.m_Readings.empty())
        DrawIsobar(dc, 0, 0, g.plotW, g.plotH, xAxis, yAxis, calculation, style.guiFont);
    if (calculation.m_Readings.size() >= 2 && calculation.m_Status >= NormalizationStatus::Success)
        GraphDrawLine(dc, 0, 0, g.plotW, g.plotH, xAxis, yAxis, calculation);
    if (calculation.m_Status == NormalizationStatus::Success)
        DrawICMarkers(dc, 0, 0, g.plotW, g.plotH, xAxis, yAxis, calculation, style.guiFont);
}

void Controller::DrawReadings(QelGraphicsContextDC* dc, double x0, double y0, double w, double h,
                              const axis_data& xAxis, const axis_data& yAxis, const Calculation& calculation)
{
    if (!calculation.HasZeroPoint() || calculation.m_IC.empty())
        return;
    const GraphLayout::AxisMapping map = GraphLayout::MappingOf(x0, y0, w, h, xAxis, yAxis);
    // The same bound as ComputeAxisRanges, so readings deleted since the last calculation are not
    // read.
    const size_t n = std::min(calculation.m_IC.size(), calculation.m_Readings.size());
    // Indexes are 1-based here; 0 is the zero point, which gets no cross.
    for (size_t i = 1; i <= n; ++i)
    {
        const CompleteReading r = calculation.GetCompleteReading(static_cast<int>(i));
        const double px = map.X(r.IC);
        const double py = map.Y(r.T);
        if (IsFinite(px, py))
            DrawCross(dc, px, py);
    }
}

void Controller::DrawCross(QelGraphicsContextDC* dc, double x, double y)
{
    // Each arm reaches Margin5 units from the centre, divided by the scale.
    const double s = GraphLayout::Margin5 / dc->GetScale();
    dc->SetPen(*wxBLACK_PEN);
    dc->BeginPath();
    dc->MoveToPoint(x - s, y - s);
    dc->AddLineToPoint(x + s, y + s);
    dc->MoveToPoint(x + s, y - s);
    dc->AddLineToPoint(x - s, y + s);
    dc->StrokePath();
}

void Controller::DrawIsobar(QelGraphicsContextDC* dc, double x0, double y0, double w, double h,
                            const axis_data& xAxis, const axis_data& yAxis, const Calculation& calculation,
                            const wxFont& guiFont)
{
    SetFontByDescription(dc, guiFont.Scaled(Smaller), *wxRED);
    dc->SetPen(wxPen(*wxRED, 2, wxPENSTYLE_SOLID));

    const GraphLayout::AxisMapping map = GraphLayout::MappingOf(x0, y0, w, h, xAxis, yAxis);
    const double px0 = x0;
    // IsobarTension is linear in ic, so the line needs only its values at the two ends of the x
    // axis; px0 and px1 are map.X of those ends.
    const double py0 = map.Y(GraphLayout::IsobarTension(calculation, xAxis.min));
    const double px1 = x0 + (xAxis.max - xAxis.min) * map.xs;
    const double py1 = map.Y(GraphLayout::IsobarTension(calculation, xAxis.max));
    // If either end is not finite, neither the line nor its label is drawn.
    if (!IsFinite(px0, py0) || !IsFinite(px1, py1))
        return;
    dc->BeginPath();
    dc->MoveToPoint(px0, py0);
    dc->AddLineToPoint(px1, py1);
    dc->StrokePath();

    // The label rides above the line, rising with it.
    const wxString label = wxString::Format("Target pressure = %.1f kPa", calculation.m_TargetPressure);
    double tw = 0, th = 0;
    dc->GetTextExtent(label, &tw, &th);
    // The angle of the line's absolute slope, between 0 and π/2. It is NaN for 0/0 when the line
    // has no extent, and the test below then drops the label.
    const double a = std::atan(std::fabs((py1 - py0) / (px1 - px0)));
    // The label starts 1.2 text heights above the line's left end.
    const double ly = py0 - 1.2 * th;
    const double d = 0.25 * std::sqrt((px1 - px0) * (px1 - px0) + std::fabs((py1 - ly) * (py1 - px0)));
    const double lx = px0 + d * std::cos(a);
    // The start moves a distance d along the angle, up and to the right.
    const double lyText = ly - d * std::sin(a);
    if (IsFinite(lx, lyText) && std::isfinite(a))
        dc->DrawText(label, lx, lyText, a * 180 / Pi);
}

void Controller::GraphDrawLine(QelGraphicsContextDC* dc, double x0, double y0, double w, double h,
                               const axis_data& xAxis, const axis_data& yAxis, const Calculation& calculation)
{
    dc->BeginPath();
    dc->SetPen(wxPen(CurveColour(), 3, wxPENSTYLE_SOLID));
    const GraphLayout::AxisMapping map = GraphLayout::MappingOf(x0, y0, w, h, xAxis, yAxis);
    bool first = true;
    // Points outside the data area are dropped, and the next accepted point is joined to the last
    // accepted one, so a dropped stretch becomes one straight segment.
    calculation.ForEachCurvePoint([&](double ic, double t) {
        const double px = map.X(ic);
        const double py = map.Y(t);
        if (!GraphLayout::AcceptCurvePoint(px, py, x0, y0, w, h))
            return;
        if (first)
            dc->MoveToPoint(px, py);
        else
            dc->AddLineToPoint(px, py);
        first = false;
    });
    // The whole curve is stroked once, as a single path.
    dc->StrokePath();
}

void Controller::DrawICMarkers(QelGraphicsContextDC* dc, double x0, double y0, double w, double h,
                               const axis_data& xAxis, const axis_data& yAxis, const Calculation& calculation,
                               const wxFont& guiFont)
{
    dc->BeginPath();
    wxFont font = guiFont.Scaled(Smaller).Scaled(Smaller);
    if (!dc->IsScreen())
        font = font.Scaled(Smaller).Scaled(Smaller);
    dc->SetFont(font, *wxBLACK);
    dc->SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_SHORT_DASH));

    const GraphLayout::AxisMapping map = GraphLayout::MappingOf(x0, y0, w, h, xAxis, yAxis);
    // IC100's line stops 4 short of the bottom, IC1's runs to it; each label reads upward and
    // ends at its line.
    struct Marker
    {
        double value;
        const char* format;
        double bottomGap;
    };
    // Each marker's line goes into the shared path; its label is drawn at once.
    for (const Marker& m : {Marker{calculation.m_IC100, "IC100 = %.2f", 4}, Marker{calculation.m_IC1, "IC1 = %.2f", 0}})
    {
        const double px = map.X(m.value);
        // A marker whose circumference maps to a non-finite x is left out entirely.
        if (!std::isfinite(px))
            continue;
        dc->MoveToPoint(px, y0);
        dc->AddLineToPoint(px, y0 + h - m.bottomGap);
        const wxString label = wxString::Format(m.format, m.value);
        double tw = 0, th = 0;
        dc->GetTextExtent(label, &tw, &th);
        // Rotated 90 degrees: the x of px − th puts the text's height left of the line, and it
        // starts 20 units above the bottom.
        dc->DrawText(label, px - th, y0 + h - 20, 90);
    }
    dc->StrokePath();
}
