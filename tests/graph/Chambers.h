#pragma once

#include "Calculation.h"

#include <utility>
#include <vector>

// Chamber calculations for the graph tests: zero point 1000 µm / 0.5 mN, tissue 2 mm, wire 40 µm,
// target 13.3 kPa, factor 0.9, with forces that follow T = 0.05 exp(0.003 IC) within a few
// percent, so the pressure passes the target at 1600 µm.
namespace Chambers
{
using Readings = std::vector<std::pair<double, double>>; // micrometer, force

inline const Readings Rising = {{1100, 1.189}, {1200, 1.694}, {1300, 2.765}, {1400, 4.586},
                                {1500, 7.796}, {1600, 14.473}, {1700, 25.466}};

inline Calculation Make(const Readings& readings, bool withZeroPoint = true, double factor = 0.9)
{
    Calculation calc;
    calc.SetSettings(13.3, factor, 2.0, 40.0);
    if (withZeroPoint)
        calc.SetInitialX0(1000.0, 0.5);
    for (const auto& [micrometer, force] : readings)
        calc.AddReading(micrometer, force);
    calc.Calculate();
    return calc;
}

// The first n readings of Rising.
inline Readings FirstOf(size_t n)
{
    return Readings(Rising.begin(), Rising.begin() + static_cast<long>(n));
}
} // namespace Chambers
