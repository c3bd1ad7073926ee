// The graph repaints every 150 ms in each of four chambers, recalculating each time: one
// Calculate + DrawAll of a full chamber must stay well inside that (under 5 ms).
#include "Calculation.h"
#include "graph/Controller.h"
#include "graph/QelGraphicsContextDC_GraphicsContext.h"

#include <benchmark/benchmark.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cmath>
#include <memory>

namespace
{
constexpr int Width = 1000;
constexpr int Height = 500;

// Fifteen readings 40 µm apart on T = 0.05 exp(0.003 IC); the fifteenth passes 13.3 kPa, so all
// fifteen are calculated and the graph has every layer: crosses, isobar, curve and IC markers.
std::shared_ptr<Calculation> FullChamber()
{
    auto calc = std::make_shared<Calculation>();
    calc->SetSettings(13.3, 0.9, 2.0, 40.0);
    calc->SetInitialX0(1000.0, 0.5);
    for (int i = 1; i <= 15; ++i)
    {
        const double micrometer = 1000.0 + 40.0 * i;
        const double ic = 2 * (micrometer - 1000.0) + calc->m_IC0;
        calc->AddReading(micrometer, 0.5 + 4 * 0.05 * std::exp(0.003 * ic));
    }
    return calc;
}

// The GUI font these machines give (without a display, so the benchmark needs none).
GraphStyle Style()
{
    return {wxFont(wxFontInfo(10).Family(wxFONTFAMILY_SWISS)), wxColour(239, 239, 239), wxColour(0, 0, 0)};
}

// Repaints the chamber for every round of the benchmark: a context on the image, Calculate,
// DrawAll, and the context's deletion that brings the drawing into the image.
void Repaint(benchmark::State& state, Calculation& calc, bool screen)
{
    const GraphStyle style = Style();
    wxImage image(Width, Height);
    for (auto _ : state)
    {
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
        QelGraphicsContextDC_GraphicsContext dc(gc.get(), wxRect(0, 0, Width, Height), screen);
        calc.Calculate();
        Controller::DrawAll(&dc, calc, style);
        gc.reset();
        benchmark::DoNotOptimize(image.GetData());
    }
}

// One repaint as the window does it (state.range(0) = 1) or one report picture (0): a context on
// the image, Calculate, DrawAll, and the context's deletion that brings the drawing into the image.
void CalculateAndDrawAll(benchmark::State& state)
{
    const bool screen = state.range(0) != 0;
    const auto calc = FullChamber();
    Repaint(state, *calc, screen);
    if (calc->m_Status != NormalizationStatus::Success || calc->m_IC.size() != 15)
        state.SkipWithError("the chamber did not calculate as intended");
}
BENCHMARK(CalculateAndDrawAll)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The most readings a data file may bring (ChamberXml::MaxReadings), none above the target, so all
// are calculated and each gets its cross: the heaviest repaint a loaded file can cause.
void CalculateAndDrawBound(benchmark::State& state)
{
    auto calc = std::make_shared<Calculation>();
    calc->SetSettings(1e9, 0.9, 2.0, 40.0);
    calc->SetInitialX0(1000.0, 0.5);
    for (int i = 1; i <= 1000; ++i)
        calc->AddReading(1000.0 + i, 0.5 + 0.01 * i);
    Repaint(state, *calc, true);
    if (calc->m_IC.size() != 1000)
        state.SkipWithError("the chamber did not calculate as intended");
}
BENCHMARK(CalculateAndDrawBound)->Unit(benchmark::kMillisecond);

// The calculation alone, for comparison.
void Calculate(benchmark::State& state)
{
    const auto calc = FullChamber();
    for (auto _ : state)
    {
        calc->Calculate();
        benchmark::DoNotOptimize(calc->m_X1);
    }
}
BENCHMARK(Calculate)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    wxInitializer initializer;
    if (!initializer.IsOk())
        return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
