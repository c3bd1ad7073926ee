#pragma once

// Forces are held in mN everywhere; grams exist only for display and for instruments that
// report them.
constexpr double kGramsPerMilliNewton = 0.10197162129779283;
constexpr double kMilliNewtonsPerGram = 9.80665;
