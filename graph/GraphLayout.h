#pragma once

#include <wx/string.h>

#include <string>

class Calculation;

// One axis of the plot as the data layers see them; the layers read only min and max.
struct axis_data
{
    double min = 0.0;
    double max = 10.0;
    int tickCount = 10;
    std::string title;
    double titleSize = 14.0;
    bool logarithmic = false;
    bool vertical = false;
};

// The arithmetic of the normalization graph, apart from any window or context so that it can be
// checked by itself. Distances are in the drawing interface's units.
namespace GraphLayout
{
// Distances of the plot before division by the interface's scale.
constexpr double Margin2 = 2.0;
constexpr double Margin5 = 5.0;
constexpr double Margin10 = 10.0;
// The grid has this many steps on each axis; ticks start at the third grid line.
constexpr int GridSteps = 40;
constexpr int TickCount = 38;
// Every fourth tick is a full one and carries the axis's number.
constexpr int TicksPerLabel = 4;
// The fitted font never drops below this, so fitting ends however narrow the window.
constexpr int MinFittedPointSize = 6;

// The graph's status line for a calculation status; empty when nothing is shown.
wxString StatusText(int status, double x1);

// X1 as the whole micrometer position the user is sent to: truncated toward zero, clamped to
// the range of long (a value that is not a number gives 0).
long TruncateToLong(double value);

// The white plot area inside the graph of width x height, below a top band of the given height,
// beside a rotated y title ah wide and above an x title bh high.
struct PlotArea
{
    double left;
    double top;
    double width;
    double height;
};
PlotArea PlotAreaOf(double width, double height, double ah, double bh, double band);

// The data area inside a plot area of w x h when "1000" measures tw x th in the current font.
struct PlotGeometry
{
    double left;  // x where the grid begins
    double plotW; // width of the data area
    double plotH; // height of the data area
    double stepX; // grid spacing across
    double stepY; // grid spacing down
};
PlotGeometry PlotGeometryOf(double w, double h, double tw, double th, double scale);

// The ranges of both axes for the chamber's current results (1/20 margins on each side), or
// [0, 10] for both while there is no zero point or nothing was calculated. A range may come out
// empty or reversed; MakeAxesDrawable repairs that before anything is mapped.
void ComputeAxisRanges(const Calculation& calculation, axis_data& xAxis, axis_data& yAxis);

// Makes both ranges safe to map: when either is reversed or not finite (nothing usable was
// collected) both become [0, 10]; an axis whose ends coincide is widened by 1/20 of its value
// (by 1 at zero) on each side, so the lone value sits in the middle. True when anything changed.
bool MakeAxesDrawable(axis_data& xAxis, axis_data& yAxis);

// Maps data values into a layer of w x h whose top-left corner is (x0, y0); y grows downward.
struct AxisMapping
{
    double x0;
    double y0;
    double h;
    double xMin;
    double yMin;
    double xs; // units per µm
    double ys; // units per unit of tension

    double X(double value) const { return (value - xMin) * xs + x0; }
    double Y(double value) const { return h - ((value - yMin) * ys + y0); }
};
AxisMapping MappingOf(double x0, double y0, double w, double h, const axis_data& xAxis, const axis_data& yAxis);

// Whether a point of the fitted curve at (px, py) is drawn in a layer of w x h at (x0, y0):
// the left edge itself is out, the right, top and bottom edges are in, and a coordinate that is
// not a number is out.
bool AcceptCurvePoint(double px, double py, double x0, double y0, double w, double h);

// The target-pressure line: tension at circumference ic.
double IsobarTension(const Calculation& calculation, double ic);
} // namespace GraphLayout
