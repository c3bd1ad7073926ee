#pragma once

#include "Calculation.h"
#include "Configuration.h"

#include <utility>
#include <vector>

// A chamber's settings and calculation as its page holds them, for the file and report tests:
// tissue 2 mm, target 13.3 kPa, factor 0.9, wire 40 µm, zero point 1000 µm / 0.5 mN, and forces that
// follow T = 0.05 exp(0.003 IC) within a few percent, so the sixth reading (1600 µm) passes the
// target and the seventh is held but not calculated. Build it inside a TempHome: the settings
// object reads the chamber's settings file.
struct ChamberSetup
{
    using Readings = std::vector<std::pair<double, double>>; // micrometer, force

    static inline const Readings Rising = {{1100, 1.189}, {1200, 1.694}, {1300, 2.765}, {1400, 4.586},
                                           {1500, 7.796}, {1600, 14.473}, {1700, 25.466}};

    explicit ChamberSetup(int chamber = 1) : configuration(chamber)
    {
        configuration.eyePiece = 2.0;
        configuration.targetPressure = 13.3;
        configuration.ic = 0.9;
        configuration.wireOrPinDiameter = 40.0;
        configuration.delayTime = 45;
        configuration.forceInMilliNewton = true;
        Apply();
    }

    // What the page does after every settings change: settings into the calculation, recalculate.
    void Apply()
    {
        calculation.SetSettings(configuration.targetPressure, configuration.ic, configuration.eyePiece,
                                configuration.wireOrPinDiameter);
        calculation.Calculate();
    }

    ChamberSetup& With(double x0, double f0, const Readings& readings)
    {
        calculation.SetInitialX0(x0, f0);
        for (const auto& [micrometer, force] : readings)
            calculation.AddReading(micrometer, force);
        Apply();
        return *this;
    }

    Configuration configuration;
    Calculation calculation;
};
