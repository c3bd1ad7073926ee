// Drives a Calculation with arbitrary settings and readings and checks what its users rely on.
#include "Calculation.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
bool Take(const uint8_t*& data, size_t& size, double& value)
{
    if (size < sizeof value)
        return false;
    std::memcpy(&value, data, sizeof value);
    data += sizeof value;
    size -= sizeof value;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    wxSetAssertHandler(nullptr); // assertions report and go on; they are not what is fuzzed here
    double target = 0, factor = 0, tissue = 0, wire = 0, x0 = 0, f0 = 0;
    if (!Take(data, size, target) || !Take(data, size, factor) || !Take(data, size, tissue) ||
        !Take(data, size, wire) || !Take(data, size, x0) || !Take(data, size, f0))
        return 0;
    Calculation calc;
    calc.SetSettings(target, factor, tissue, wire);
    calc.SetInitialX0(x0, f0);
    double micrometer = 0, force = 0;
    while (calc.m_Readings.size() < 15 && Take(data, size, micrometer) && Take(data, size, force))
        calc.AddReading(micrometer, force);
    calc.Calculate();

    const size_t n = calc.m_IC.size();
    if (n > calc.m_Readings.size() || calc.m_RWT.size() != n || calc.m_ERTP.size() != n ||
        calc.m_Micrometer.size() != n || calc.m_Force.size() != n)
        __builtin_trap();
    if (calc.m_Status != 0 && calc.m_Status != 2 && calc.m_Status != 3 && calc.m_Status != 4)
        __builtin_trap();
    for (size_t i = 0; i <= n; ++i)
        calc.GetCompleteReading(static_cast<int>(i));
    size_t points = 0;
    calc.ForEachCurvePoint([&](double, double) {
        if (++points > 10000)
            __builtin_trap(); // the curve is sampled in about a hundred steps
    });
    return 0;
}
