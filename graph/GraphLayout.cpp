/*
 * Computes the graph's arithmetic apart from any drawing context. It builds the status text,
 * clamps truncation, sizes the plot area and grid, sets axis ranges and repairs them, maps values
 * to positions and clips the fitted curve. Controller calls PlotAreaOf, PlotGeometryOf,
 * ComputeAxisRanges, MakeAxesDrawable and then MappingOf. MakeAxesDrawable must come before any
 * mapping, because a zero-width range gives an infinite scale.
 */
#include "GraphLayout.h"

#include "Calculation.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace GraphLayout
{
// Any status not listed gives an empty string, which DrawAll does not draw.
wxString StatusText(int status, double x1)
{
    switch (status)
    {
    case NormalizationStatus::ErrorInData:
        return "Error in data";
    case NormalizationStatus::Success:
        return wxString::Format("Normalization successful - Go to micrometer position %ld", TruncateToLong(x1));
    case NormalizationStatus::NoConvergence:
        return "Insufficient data";
    default:
        return wxString();
    }
}

long TruncateToLong(double value)
{
    // Casting NaN to long is undefined, so NaN gives 0 here.
    if (std::isnan(value))
        return 0;
    // A double cannot hold LONG_MAX exactly: compare against the power of two above it.
    const double limit = std::ldexp(1.0, std::numeric_limits<long>::digits);
    // With a 64-bit long the limit is 2^63: larger values clamp, while −2^63 itself is exact and
    // casts to LONG_MIN.
    if (value >= limit)
        return LONG_MAX;
    if (value < -limit)
        return LONG_MIN;
    return static_cast<long>(value);
}

PlotArea PlotAreaOf(double width, double height, double ah, double bh, double band)
{
    // Example: 600 x 400, ah 14, bh 14, band 24 gives left 20, top 24, width 576, height 358.
    return {ah + 6, band, width - ah - 10, height - bh - 4 - band};
}

namespace
{
// extent / GridSteps, computed the way the grid has always been laid out.
double GridStep(double extent, double offset)
{
    // The result equals (extent − offset) / GridSteps. With extent 330 and offset 2: q = 8, plus
    // (330 − 322) / 40 = 0.2, giving 8.2.
    const double q = std::floor(extent / GridSteps);
    return q + (extent - (GridSteps * q + offset)) / GridSteps;
}
} // namespace

PlotGeometry PlotGeometryOf(double w, double h, double tw, double th, double scale)
{
    const double m2 = Margin2 / scale;
    const double m10 = Margin10 / scale;
    PlotGeometry g;
    // Example at scale 1, tw 28, th 14, 576 x 358: left 42, plotH 330, plotW 534, stepY 8.2, stepX
    // 13.35.
    g.left = tw + m2 + m2 + m10;
    g.plotH = h - m10 - th - m2 - m2;
    g.plotW = w - g.left;
    g.stepY = GridStep(g.plotH, m2);
    g.stepX = GridStep(g.plotW, 0.0);
    return g;
}

void ComputeAxisRanges(const Calculation& calculation, axis_data& xAxis, axis_data& yAxis)
{
    xAxis = axis_data{0.0, 10.0, 10, "Internal circumference (m)", 14.0, false, false};
    yAxis = axis_data{0.0, 10.0, 10, "Resting wall tension", 14.0, false, true};
    if (!calculation.HasZeroPoint() || calculation.m_IC.empty())
        return;

    // Below Success the sentinels stay. Then xMin becomes IC1 or 10000 and xMax becomes IC100 or
    // −10000, and a reversed range is left for MakeAxesDrawable to reset.
    double icMin = 10000.0, tMin = 10000.0;
    double icMax = -10000.0, tMax = -10000.0;
    if (calculation.m_Status >= NormalizationStatus::Success && !calculation.m_Readings.empty())
    {
        // The zero point is left out. A reading deleted since the last calculation must not be
        // read, so the walk stops at the readings that still exist.
        const size_t n = std::min(calculation.m_IC.size(), calculation.m_Readings.size());
        for (size_t i = 1; i <= n; ++i)
        {
            const CompleteReading r = calculation.GetCompleteReading(static_cast<int>(i));
            if (r.IC < icMin)
                icMin = r.IC;
            if (r.IC > icMax)
                icMax = r.IC;
            if (r.T < tMin)
                tMin = r.T;
            if (r.T > tMax)
                tMax = r.T;
        }
    }

    // The y axis starts at zero unless some tension is zero or below.
    const double yMin = tMin > 0 ? 0.0 : tMin;
    const double xMin = calculation.m_IC1 > 0 ? std::min(calculation.m_IC1, icMin) : icMin;
    const double xMax = std::max(icMax, calculation.m_IC100);
    const double yMax = std::max(IsobarTension(calculation, xMax), tMax);
    // Example: IC from 200 to 400, IC1 180, IC100 420 gives mx = 12 and an x axis of [168, 432].
    const double mx = (xMax - xMin) / 20;
    const double my = (yMax - yMin) / 20;
    xAxis.min = xMin - mx;
    xAxis.max = xMax + mx;
    yAxis.min = yMin - my;
    yAxis.max = yMax + my;
}

bool MakeAxesDrawable(axis_data& xAxis, axis_data& yAxis)
{
    auto usable = [](const axis_data& a) { return std::isfinite(a.min) && std::isfinite(a.max) && a.max >= a.min; };
    if (!usable(xAxis) || !usable(yAxis))
    {
        xAxis.min = yAxis.min = 0.0;
        xAxis.max = yAxis.max = 10.0;
        return true;
    }
    bool changed = false;
    for (axis_data* a : {&xAxis, &yAxis})
    {
        if (a->max - a->min > 0)
            continue;
        // Example: both ends 50 gives d = 2.5 and [47.5, 52.5]; both ends 0 gives [−1, 1].
        const double d = a->min != 0 ? std::fabs(a->min) / 20 : 1.0;
        a->min -= d;
        a->max += d;
        changed = true;
        if (!(a->max - a->min > 0) || !std::isfinite(a->max - a->min))
        {
            // Too small or too large to widen by a fraction of itself.
            a->min = 0.0;
            a->max = 10.0;
        }
    }
    return changed;
}

AxisMapping MappingOf(double x0, double y0, double w, double h, const axis_data& xAxis, const axis_data& yAxis)
{
    return {x0, y0, h, xAxis.min, yAxis.min, w / (xAxis.max - xAxis.min), h / (yAxis.max - yAxis.min)};
}

bool AcceptCurvePoint(double px, double py, double x0, double y0, double w, double h)
{
    if (!std::isfinite(px) || !std::isfinite(py))
        return false;
    if (px <= x0)
        return false;
    if (py < y0 || py > h)
        return false;
    return !(px > x0 + w);
}

double IsobarTension(const Calculation& calculation, double ic)
{
    // Proportional to ic, so the isobar is a straight line through the origin.
    return calculation.m_TargetPressure * ic / (2000 * calculation.m_PI);
}
} // namespace GraphLayout
