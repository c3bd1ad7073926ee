/*
 * Records every drawing call made through the QelGraphicsContextDC interface as a Call in calls,
 * in order, and forwards it to the inner context when one is given. Add is the single place where
 * entries are created; it stamps each one with its coordinates as passed and shifted by the origin
 * that Translate accumulates. Calls, Strokes, FindText and AllFinite then read that log back. The
 * latest SetFont sets m_pointSize, which GetTextExtent uses when there is no inner context.
 */
#include "RecordingContext.h"

#include <cmath>

// The origin starts at the rectangle's corner, so with the rectangle at (5, 8) a MoveToPoint(1, 2)
// records ax 6 and ay 10 before any Translate.
RecordingContext::RecordingContext(const wxRect& rect, bool screen, QelGraphicsContextDC* inner)
    : m_rect(rect), m_screen(screen), m_inner(inner), m_originX(rect.x), m_originY(rect.y)
{
}

// Returns a reference into calls so the caller can fill further fields; it stays valid only until
// the next push onto calls.
RecordingContext::Call& RecordingContext::Add(const std::string& op, double x, double y)
{
    Call call;
    call.op = op;
    call.x = x;
    call.y = y;
    call.ax = x + m_originX;
    call.ay = y + m_originY;
    calls.push_back(call);
    return calls.back();
}

std::vector<RecordingContext::Call> RecordingContext::Calls(const std::string& op) const
{
    std::vector<Call> found;
    for (const Call& call : calls)
    {
        if (call.op == op)
            found.push_back(call);
    }
    return found;
}

// Replays the log: the pen is the one from the most recent SetPen, the path restarts at each
// BeginPath, and each StrokePath copies the points collected so far. The path is not cleared after
// stroking, so two StrokePath calls with no BeginPath between them yield the same points twice; a
// stroke before any SetPen carries a default wxPen.
std::vector<RecordingContext::Stroke> RecordingContext::Strokes() const
{
    std::vector<Stroke> strokes;
    wxPen pen;
    std::vector<Call> path;
    for (const Call& call : calls)
    {
        if (call.op == "SetPen")
            pen = call.pen;
        else if (call.op == "BeginPath")
            path.clear();
        else if (call.op == "MoveToPoint" || call.op == "AddLineToPoint")
            path.push_back(call);
        else if (call.op == "StrokePath")
            strokes.push_back({pen, path});
    }
    return strokes;
}

// Returns the first DrawText with exactly this text, or nullptr; the pointer points into calls and
// goes stale once calls grows.
const RecordingContext::Call* RecordingContext::FindText(const wxString& text) const
{
    for (const Call& call : calls)
    {
        if (call.op == "DrawText" && call.text == text)
            return &call;
    }
    return nullptr;
}

bool RecordingContext::AllFinite() const
{
    for (const Call& c : calls)
    {
        // Fields a call never sets stay 0, so only values that were actually passed or measured
        // can fail the check.
        for (double v : {c.x, c.y, c.ax, c.ay, c.w, c.h, c.angle})
        {
            if (!std::isfinite(v))
                return false;
        }
    }
    return true;
}

void RecordingContext::SetFont(const wxFont& font, const wxColour& colour)
{
    Call& call = Add("SetFont");
    call.font = font;
    call.pointSize = font.GetFractionalPointSize();
    call.colour = colour;
    // m_pointSize drives the fallback text-size rule in GetTextExtent; it is 10 until a font is
    // set.
    m_pointSize = call.pointSize;
    if (m_inner)
        m_inner->SetFont(font, colour);
}

void RecordingContext::SetFont(const wxString& nativeFontDescription, bool useDescription, const wxColour& colour,
                               double pointSize)
{
    Call& call = Add("SetFontDescription");
    call.text = nativeFontDescription;
    call.font = wxFont(nativeFontDescription);
    // The recorded size comes from the font parsed from the description, not from the pointSize
    // argument, which only reaches the inner context; text measured without an inner context uses
    // this parsed size.
    call.pointSize = call.font.GetFractionalPointSize();
    call.colour = colour;
    m_pointSize = call.pointSize;
    if (m_inner)
        m_inner->SetFont(nativeFontDescription, useDescription, colour, pointSize);
}

void RecordingContext::DrawText(const wxString& text, double x, double y, double angle)
{
    Call& call = Add("DrawText", x, y);
    call.text = text;
    call.angle = angle;
    double w = 0, h = 0;
    // Measuring appends a GetTextExtent entry, which may reallocate calls and so invalidate call;
    // that is why the DrawText entry is reached again through back() once the measurement entry is
    // popped.
    GetTextExtent(text, &w, &h);
    calls.pop_back(); // the measurement above is not a call of the drawing code
    calls.back().w = w;
    calls.back().h = h;
    if (m_inner)
        m_inner->DrawText(text, x, y, angle);
}

void RecordingContext::SetPen(const wxPen& pen)
{
    Add("SetPen").pen = pen;
    if (m_inner)
        m_inner->SetPen(pen);
}

void RecordingContext::SetBrush(const wxBrush& brush)
{
    Add("SetBrush").brush = brush;
    if (m_inner)
        m_inner->SetBrush(brush);
}

void RecordingContext::BeginPath()
{
    Add("BeginPath");
    if (m_inner)
        m_inner->BeginPath();
}

void RecordingContext::MoveToPoint(double x, double y)
{
    const Call& call = Add("MoveToPoint", x, y);
    // m_current is kept with the origin applied, for GetCurrentPoint when there is no inner
    // context.
    m_current = wxPoint2DDouble(call.ax, call.ay);
    if (m_inner)
        m_inner->MoveToPoint(x, y);
}

void RecordingContext::AddLineToPoint(double x, double y)
{
    const Call& call = Add("AddLineToPoint", x, y);
    m_current = wxPoint2DDouble(call.ax, call.ay);
    if (m_inner)
        m_inner->AddLineToPoint(x, y);
}

wxPoint2DDouble RecordingContext::GetCurrentPoint()
{
    // Without an inner context this is the last MoveToPoint or AddLineToPoint point with the
    // origin applied, or (0, 0) before any.
    return m_inner ? m_inner->GetCurrentPoint() : m_current;
}

void RecordingContext::StrokePath()
{
    Add("StrokePath");
    if (m_inner)
        m_inner->StrokePath();
}

void RecordingContext::DrawRectangle(double x, double y, double width, double height)
{
    Call& call = Add("DrawRectangle", x, y);
    call.w = width;
    call.h = height;
    if (m_inner)
        m_inner->DrawRectangle(x, y, width, height);
}

void RecordingContext::GetTextExtent(const wxString& text, double* width, double* height)
{
    Call& call = Add("GetTextExtent");
    call.text = text;
    if (m_inner)
    {
        m_inner->GetTextExtent(text, width, height);
    }
    else
    {
        // Without an inner context, a text listed in extents takes its fixed size, and any other
        // text scales with the current font size: "abc" at 10 points gives width 0.6 × 10 × 3 = 18
        // and height 1.5 × 10 = 15.
        const auto fixed = extents.find(text);
        if (fixed != extents.end())
        {
            *width = fixed->second.first;
            *height = fixed->second.second;
        }
        else
        {
            *width = widthPerCharPerPoint * m_pointSize * text.length();
            *height = heightPerPoint * m_pointSize;
        }
    }
    // The measured size is copied onto the GetTextExtent entry, so a test can see what each
    // measurement returned.
    calls.back().w = *width;
    calls.back().h = *height;
}

void RecordingContext::Translate(double dx, double dy)
{
    // A Translate entry keeps the offset itself in ax and ay rather than an absolute point. The
    // origin moves only after Add, so later calls are shifted by the sum of all offsets:
    // Translate(3, 4) followed by Translate(1, 1) shifts later points by (4, 5) on top of the
    // rectangle corner.
    Call& call = Add("Translate", dx, dy);
    call.ax = dx;
    call.ay = dy;
    m_originX += dx;
    m_originY += dy;
    if (m_inner)
        m_inner->Translate(dx, dy);
}
