#include "AssertRecorder.h"
#include "Calculation.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Readings = std::vector<std::pair<double, double>>; // micrometer, force

struct Chamber
{
    double x0 = 1000.0;
    double f0 = 0.5;
    double tissueLength = 2.0;
    double wireDiameter = 40.0;
    double targetPressure = 13.3;
    double factor = 0.9;
    Readings readings;
};

Calculation Make(const Chamber& chamber, bool withZeroPoint = true)
{
    Calculation calc;
    calc.SetSettings(chamber.targetPressure, chamber.factor, chamber.tissueLength, chamber.wireDiameter);
    if (withZeroPoint)
        calc.SetInitialX0(chamber.x0, chamber.f0);
    for (const auto& [micrometer, force] : chamber.readings)
        calc.AddReading(micrometer, force);
    calc.Calculate();
    return calc;
}

// Forces that follow T = 0.05 exp(0.003 IC) within a few percent, zero point 1000 µm / 0.5 mN,
// tissue 2 mm: pressure passes 13.3 kPa at 1600 µm.
const Readings Rising = {{1100, 1.189}, {1200, 1.694}, {1300, 2.765}, {1400, 4.586},
                         {1500, 7.796}, {1600, 14.473}, {1700, 25.466}};

struct Curve
{
    double A;
    double b;
};

// T = A exp(b IC) through the first k calculated points, by the textbook least-squares formulas.
Curve FitIndependently(const Calculation& calc, size_t k)
{
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t j = 0; j < k; ++j)
    {
        const double x = calc.m_IC[j];
        const double y = std::log(calc.m_RWT[j]);
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double n = static_cast<double>(k);
    const double b = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    return {std::exp((sy - b * sx) / n), b};
}

// Where the fitted curve meets the isobar T = P IC / (2000 pi), found by bisection: a check of
// the iteration that does not share its arithmetic.
double IndependentIC100(const Calculation& calc, size_t k)
{
    const Curve curve = FitIndependently(calc, k);
    const auto excess = [&](double ic)
    { return curve.A * std::exp(curve.b * ic) - calc.m_TargetPressure * ic / (2000 * calc.m_PI); };

    double lo = calc.m_IC[k - 1];
    EXPECT_LT(excess(lo), 0) << "the last fitted point should lie below the isobar";
    double hi = lo;
    while (excess(hi) < 0)
        hi *= 1.25;
    for (int i = 0; i < 200; ++i)
    {
        const double mid = (lo + hi) / 2;
        (excess(mid) < 0 ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}
} // namespace

TEST(Calculation, StartsEmptyWithUnsetZeroPoint)
{
    Calculation calc;
    EXPECT_EQ(calc.m_X0, -10000.0);
    EXPECT_EQ(calc.m_F0, -10000.0);
    EXPECT_EQ(calc.m_IC0, 0.0);
    EXPECT_EQ(calc.m_Status, NormalizationStatus::None);
    EXPECT_EQ(calc.m_PI, 3.14159265359);
    EXPECT_NE(calc.m_PI, M_PI); // the program's own pi, not the nearest double
    EXPECT_FALSE(calc.HasZeroPoint());
}

TEST(Calculation, ZeroPointCircumferenceMatchesExportedFigure)
{
    // Zero point 1000 µm / 1.5 mN, tissue 1.4 mm, wire 40 µm: the exported table shows 205.66.
    Chamber chamber;
    chamber.f0 = 1.5;
    chamber.tissueLength = 1.4;
    chamber.readings = {{1100, 2.0}};
    const Calculation calc = Make(chamber);
    const CompleteReading zero = calc.GetCompleteReading(0);
    EXPECT_EQ(wxString::Format("%.2f;%.2f;%.2f;%.2f", zero.IC, zero.force, zero.T, zero.P), "205.66;1.50;0.00;0.00");
    EXPECT_DOUBLE_EQ(zero.micrometer, 1000);
    EXPECT_DOUBLE_EQ(calc.m_IC0, 5.14159265359 * 40);
}

// The outcomes of Calculate over the inputs that decide them.
struct OutcomeCase
{
    const char* name;
    Chamber chamber;
    bool zeroPoint;
    int status;
    size_t n; // calculated points
};

class CalculationOutcome : public testing::TestWithParam<OutcomeCase>
{
};

TEST_P(CalculationOutcome, StatusAndCalculatedPoints)
{
    const OutcomeCase& c = GetParam();
    const Calculation calc = Make(c.chamber, c.zeroPoint);
    EXPECT_EQ(calc.m_Status, c.status);
    EXPECT_EQ(calc.m_IC.size(), c.n);
    for (const auto* v : {&calc.m_Micrometer, &calc.m_Force, &calc.m_RWT, &calc.m_ERTP})
        EXPECT_EQ(v->size(), c.n);
    const bool hasResult = c.status == NormalizationStatus::Success || c.status == NormalizationStatus::Extrapolated;
    EXPECT_EQ(calc.m_IC100 != 0.0, hasResult);
    EXPECT_EQ(calc.m_X1 != 0.0, hasResult);
}

Chamber With(Readings readings, double tissueLength = 2.0)
{
    Chamber chamber;
    chamber.readings = std::move(readings);
    chamber.tissueLength = tissueLength;
    return chamber;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CalculationOutcome,
    testing::Values(
        OutcomeCase{"NoReadings", With({}), true, NormalizationStatus::None, 0},
        OutcomeCase{"NoZeroPoint", With(Rising), false, NormalizationStatus::None, 0},
        OutcomeCase{"ForceAtUnsetMarker", With({{1100, 1.2}, {1200, -10000}}), true, NormalizationStatus::None, 0},
        // One fitted point: b is 0/0, the solve never converges.
        OutcomeCase{"OneReadingBelowTarget", With({{1100, 1.189}}), true, NormalizationStatus::NoConvergence, 1},
        OutcomeCase{"FirstReadingAboveTarget", With({{1100, 40.0}, {1200, 50.0}}), true, NormalizationStatus::None, 1},
        // The reading past the target stays held but is not calculated.
        OutcomeCase{"PassesTarget", With(Rising), true, NormalizationStatus::Success, 6},
        OutcomeCase{"AllBelowTarget", With(Readings(Rising.begin(), Rising.begin() + 4)), true,
                    NormalizationStatus::Extrapolated, 4},
        // Force below the zero point's: the logarithm of a negative tension poisons the fit.
        OutcomeCase{"NegativeTension", With({{1100, 0.2}, {1200, 1.694}, {1300, 2.765}, {1600, 14.473}}), true,
                    NormalizationStatus::NoConvergence, 4},
        // Tissue length 0: infinite pressure at the first reading with a force above F0.
        OutcomeCase{"ZeroTissueLength", With(Rising, 0.0), true, NormalizationStatus::None, 1}),
    [](const testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

TEST(Calculation, IC100AgreesWithIndependentSolve)
{
    // Three realistic runs: passing the target, extrapolated, and another preparation.
    Chamber passing = With(Rising);
    Chamber extrapolated = With(Readings(Rising.begin(), Rising.begin() + 4));
    Chamber other;
    other.x0 = 500;
    other.f0 = 1.2;
    other.tissueLength = 1.4;
    other.readings = {{600, 1.824}, {700, 2.198}, {800, 2.912}, {900, 3.94}, {1000, 5.763}, {1100, 8.799}};

    for (const Chamber* chamber : {&passing, &extrapolated, &other})
    {
        const Calculation calc = Make(*chamber);
        ASSERT_TRUE(calc.m_Status == NormalizationStatus::Success || calc.m_Status == NormalizationStatus::Extrapolated);
        const size_t fitted = calc.m_Status == NormalizationStatus::Success ? calc.m_IC.size() - 1 : calc.m_IC.size();
        const double expected = IndependentIC100(calc, fitted);
        EXPECT_NEAR(calc.m_IC100, expected, 0.1);
        EXPECT_DOUBLE_EQ(calc.m_IC1, calc.m_IC100 * chamber->factor);
        EXPECT_DOUBLE_EQ(calc.m_X1, (calc.m_IC1 - calc.m_IC0) * 0.5 + chamber->x0);
    }
}

TEST(Calculation, KnownResultOfRisingRun)
{
    const Calculation calc = Make(With(Rising));
    EXPECT_EQ(calc.m_Status, NormalizationStatus::Success);
    EXPECT_NEAR(calc.m_IC100, 1355.99, 0.01);
    EXPECT_NEAR(calc.m_IC1, 1220.39, 0.01);
    EXPECT_NEAR(calc.m_X1, 1507.36, 0.01);
}

TEST(Calculation, CompleteReadingsCoverZeroPointAndCalculatedPoints)
{
    const Calculation calc = Make(With(Rising));
    ASSERT_EQ(calc.m_IC.size(), 6u);
    const CompleteReading zero = calc.GetCompleteReading(0);
    EXPECT_EQ(zero.micrometer, 1000);
    EXPECT_EQ(zero.force, 0.5);
    EXPECT_EQ(zero.T, 0);
    EXPECT_EQ(zero.P, 0);
    for (int i = 1; i <= 6; ++i)
    {
        const CompleteReading r = calc.GetCompleteReading(i);
        const auto& [micrometer, force] = Rising[i - 1];
        EXPECT_EQ(r.micrometer, micrometer);
        EXPECT_EQ(r.force, force);
        const double ic = 2 * (micrometer - 1000) + calc.m_IC0;
        const double t = (force - 0.5) / 4.0;
        EXPECT_DOUBLE_EQ(r.IC, ic);
        EXPECT_DOUBLE_EQ(r.T, t);
        EXPECT_DOUBLE_EQ(r.P, t / (ic / (2000 * calc.m_PI)));
        EXPECT_DOUBLE_EQ(r.P, calc.m_ERTP[i - 1]);
    }

    // Past N (the seventh reading is held but not calculated) and below 0: the all-zero record.
    for (int index : {7, -1})
    {
        AssertRecorder::ExpectAssertions expect;
        const CompleteReading r = calc.GetCompleteReading(index);
        EXPECT_EQ(expect.Conditions(),
                  std::vector<std::string>{"index >= 0 && index <= m_IC.size() && index <= m_Readings.size()"});
        EXPECT_EQ(r.micrometer, 0);
        EXPECT_EQ(r.force, 0);
        EXPECT_EQ(r.IC, 0);
        EXPECT_EQ(r.T, 0);
        EXPECT_EQ(r.P, 0);
    }
}

TEST(Calculation, UnsetZeroPointIsReportedAsUnset)
{
    Calculation calc;
    calc.SetSettings(13.3, 0.9, 1.4, 40);
    calc.Calculate();
    const CompleteReading zero = calc.GetCompleteReading(0);
    EXPECT_EQ(zero.micrometer, -10000);
    EXPECT_EQ(zero.force, -10000);
    EXPECT_EQ(calc.m_IC.size(), 0u);
}

TEST(Calculation, ChangeAndDeleteReadings)
{
    Calculation calc = Make(With(Rising));
    EXPECT_EQ(calc.m_Readings.size(), 7u);

    // Row 0 moves the zero point; every IC follows on the next Calculate.
    calc.ChangeReading(0, 1050, 0.6);
    calc.Calculate();
    EXPECT_EQ(calc.m_X0, 1050);
    EXPECT_EQ(calc.m_F0, 0.6);
    EXPECT_DOUBLE_EQ(calc.m_IC[0], 2 * (1100 - 1050) + calc.m_IC0);

    // Row i replaces reading i - 1.
    calc.ChangeReading(2, 1234, 2.5);
    EXPECT_EQ(calc.m_Readings[1].micrometer, 1234);
    EXPECT_EQ(calc.m_Readings[1].force, 2.5);
    calc.ChangeReading(7, 1777, 30.0); // the last row
    EXPECT_EQ(calc.m_Readings[6].micrometer, 1777);

    {
        AssertRecorder::ExpectAssertions expect;
        calc.ChangeReading(8, 1, 1);
        calc.ChangeReading(-1, 1, 1);
        EXPECT_EQ(expect.Conditions(), std::vector<std::string>(2, "index >= 0 && index <= m_Readings.size()"));
    }
    EXPECT_EQ(calc.m_X0, 1050);
    EXPECT_EQ(calc.m_Readings.size(), 7u);

    // Delete takes a 0-based reading index (grid row - 1).
    EXPECT_TRUE(calc.DeleteReading(0));
    EXPECT_EQ(calc.m_Readings.size(), 6u);
    EXPECT_EQ(calc.m_Readings[0].micrometer, 1234);
    {
        AssertRecorder::ExpectAssertions expect;
        EXPECT_FALSE(calc.DeleteReading(6));
        EXPECT_FALSE(calc.DeleteReading(-1));
        EXPECT_EQ(expect.Conditions(), std::vector<std::string>(2, "index >= 0 && index < m_Readings.size()"));
    }
    EXPECT_EQ(calc.m_Readings.size(), 6u);
}

TEST(Calculation, DeletingTheOnlyReadingLeavesNoPoints)
{
    Calculation calc = Make(With({{1100, 1.189}}));
    EXPECT_EQ(calc.AddReading(1200, 1.694), 1);
    EXPECT_TRUE(calc.DeleteReading(1));
    EXPECT_TRUE(calc.DeleteReading(0));
    calc.Calculate();
    EXPECT_EQ(calc.m_IC.size(), 0u);
    EXPECT_EQ(calc.m_Status, NormalizationStatus::None);
}

TEST(Calculation, PointsDeletedSinceLastCalculateAreNotRead)
{
    // A delete without a new Calculate leaves N pointing past the readings that remain.
    Calculation calc = Make(With(Readings(Rising.begin(), Rising.begin() + 3)));
    ASSERT_EQ(calc.m_IC.size(), 3u);
    calc.DeleteReading(2);
    calc.DeleteReading(1);
    EXPECT_EQ(calc.GetCompleteReading(1).micrometer, 1100);
    AssertRecorder::ExpectAssertions expect;
    EXPECT_EQ(calc.GetCompleteReading(2).micrometer, 0);
    EXPECT_EQ(expect.Conditions().size(), 1u);
}

TEST(Calculation, FirstReadingIndexIsZero)
{
    Calculation calc;
    EXPECT_EQ(calc.AddReading(1, 1), 0);
}

TEST(Calculation, ZeroPointBelowMarkerIsStoredButAsserted)
{
    Calculation calc;
    calc.SetSettings(13.3, 0.9, 1.4, 40);
    AssertRecorder::ExpectAssertions expect;
    calc.SetInitialX0(-10000, 1.0);
    calc.SetInitialX0(std::nan(""), 2.0);
    EXPECT_EQ(expect.Conditions(), std::vector<std::string>(2, "micrometer > -10000"));
    EXPECT_TRUE(std::isnan(calc.m_X0));
    EXPECT_EQ(calc.m_F0, 2.0);
    EXPECT_DOUBLE_EQ(calc.m_IC0, (calc.m_PI + 2) * 40);
}

TEST(Calculation, ResetKeepsTargetFactorAndLastResult)
{
    Calculation calc = Make(With(Rising));
    const double ic100 = calc.m_IC100;
    calc.Reset();
    EXPECT_EQ(calc.m_Status, NormalizationStatus::None);
    EXPECT_TRUE(calc.m_Readings.empty());
    EXPECT_TRUE(calc.m_IC.empty());
    EXPECT_EQ(calc.m_X0, -10000);
    EXPECT_EQ(calc.m_F0, -10000);
    EXPECT_EQ(calc.m_IC0, -10000);
    EXPECT_EQ(calc.m_TensionDivisor, 0);
    EXPECT_EQ(calc.m_WireDiameter, 0);
    EXPECT_EQ(calc.m_TargetPressure, 13.3);
    EXPECT_EQ(calc.m_NormalizationFactor, 0.9);
    EXPECT_EQ(calc.m_IC100, ic100);
    EXPECT_FALSE(calc.HasZeroPoint());
}

TEST(Calculation, SettingsChangeDivisorAndClearStatus)
{
    Calculation calc = Make(With(Rising));
    calc.SetSettings(10.0, 0.8, 1.5, 30);
    EXPECT_EQ(calc.m_Status, NormalizationStatus::None);
    EXPECT_EQ(calc.m_TensionDivisor, 3.0);
    EXPECT_DOUBLE_EQ(calc.m_IC0, (calc.m_PI + 2) * 30);
}

TEST(Calculation, CurveSamplesTheFitFromIC0InWholeSteps)
{
    const Calculation calc = Make(With(Rising));
    std::vector<std::pair<double, double>> points;
    calc.ForEachCurvePoint([&](double ic, double t) { points.emplace_back(ic, t); });

    // Entries below the target: the first five; the sixth exceeded it.
    const double lastFitted = calc.m_IC[4];
    const double end = std::max(lastFitted, calc.m_IC100) * 1.1;
    const double step = std::round((end - calc.m_IC0) / 100.0);
    ASSERT_GT(step, 0);
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(points.front().first, calc.m_IC0);
    EXPECT_LE(points.back().first, end);
    EXPECT_GT(points.back().first + step, end);
    for (size_t i = 1; i < points.size(); ++i)
        EXPECT_NEAR(points[i].first - points[i - 1].first, step, 1e-9);

    // Every sample lies on the curve fitted through the entries below the target.
    const Curve curve = FitIndependently(calc, 5);
    for (const auto& [ic, t] : points)
        EXPECT_NEAR(t / (curve.A * std::exp(curve.b * ic)), 1.0, 1e-9) << "at " << ic;
}

TEST(Calculation, CurveIsNotSampledWithoutFittedEntries)
{
    int calls = 0;
    const auto count = [&](double, double) { ++calls; };
    Make(With({{1100, 40.0}})).ForEachCurvePoint(count); // the only entry is above the target
    Make(With({})).ForEachCurvePoint(count);              // no entries at all
    EXPECT_EQ(calls, 0);
}

// A reading whose pressure equals the target exactly has not passed it: the calculation goes on to
// the next reading and fits the equal one, while the curve for the graph leaves it out (it samples
// only entries strictly below the target). Swapping either strict comparison for its non-strict
// form moves IC100 or the drawn curve.
TEST(Calculation, ReadingExactlyAtTargetPressure)
{
    // The pressure of the fourth reading, to the last bit, becomes the target.
    Calculation probe = Make(With(Rising));
    const double atTarget = probe.m_ERTP[3];
    Chamber chamber = With(Rising);
    chamber.targetPressure = atTarget;
    const Calculation calc = Make(chamber);
    ASSERT_EQ(calc.m_ERTP[3], calc.m_TargetPressure);

    // The fifth reading is the first above: five calculated points, four fitted.
    EXPECT_EQ(calc.m_Status, NormalizationStatus::Success);
    EXPECT_EQ(calc.m_IC.size(), 5u);
    EXPECT_NEAR(calc.m_IC100, IndependentIC100(calc, 4), 0.1);
    EXPECT_GT(std::fabs(IndependentIC100(calc, 4) - IndependentIC100(calc, 3)), 1.0); // the cases differ

    // The curve is the fit through the three entries strictly below the target.
    std::vector<std::pair<double, double>> points;
    calc.ForEachCurvePoint([&](double ic, double t) { points.emplace_back(ic, t); });
    ASSERT_FALSE(points.empty());
    const Curve below = FitIndependently(calc, 3);
    for (const auto& [ic, t] : points)
        EXPECT_NEAR(t / (below.A * std::exp(below.b * ic)), 1.0, 1e-9) << "at " << ic;

    // The same reading as the last one held: not above the target, so the result is extrapolated.
    Chamber upToEqual = chamber;
    upToEqual.readings.resize(4);
    const Calculation extrapolated = Make(upToEqual);
    EXPECT_EQ(extrapolated.m_Status, NormalizationStatus::Extrapolated);
    EXPECT_EQ(extrapolated.m_IC.size(), 4u);
}

// A compliant preparation whose pressure levels off just under the target (13.286, 13.281 kPa) before
// the third reading passes it: the curve meets the isobar almost tangentially and the damped solve
// needs about 1,500 iterations. A lower iteration limit (1,000, say) would report this sound run as
// "Insufficient data".
TEST(Calculation, SlowlyConvergingRunStillSucceeds)
{
    Chamber chamber;
    chamber.readings = {{1872, 16.99}, {1922, 17.83}, {1972, 18.72}, {2022, 19.66}};
    const Calculation calc = Make(chamber);
    ASSERT_EQ(calc.m_Status, NormalizationStatus::Success);
    ASSERT_EQ(calc.m_IC.size(), 3u);
    EXPECT_LT(calc.m_ERTP[1], 13.3);
    EXPECT_GT(calc.m_ERTP[1], 13.27);
    // Near a tangent the stopping rule leaves up to about 2 µm between iterate and true crossing.
    EXPECT_NEAR(calc.m_IC100, IndependentIC100(calc, 2), 2.0);
    EXPECT_NEAR(calc.m_IC100, 2126.46, 0.05);
}
