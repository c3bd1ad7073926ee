// "Export to PDF" of a full chamber (zero point and 15 readings) must feel immediate: under 150 ms.
// The parts show where the time goes: the graph's picture, the document without it, and the
// whole export including the write.
#include "Calculation.h"
#include "ChamberReport.h"
#include "Configuration.h"
#include "graph/Controller.h"
#include "graph/QelGraphicsContextDC_GraphicsContext.h"

#include <benchmark/benchmark.h>
#include <wx/filename.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/utils.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace
{
wxString g_folder;

// Fifteen readings 40 µm apart on T = 0.05 exp(0.003 IC); the fifteenth passes 13.3 kPa, so the
// report lists all sixteen points.
std::unique_ptr<Calculation> FullChamber(const Configuration& configuration)
{
    auto calc = std::make_unique<Calculation>();
    calc->SetSettings(configuration.targetPressure, configuration.ic, configuration.eyePiece,
                      configuration.wireOrPinDiameter);
    calc->SetInitialX0(1000.0, 0.5);
    for (int i = 1; i <= 15; ++i)
    {
        const double micrometer = 1000.0 + 40.0 * i;
        const double ic = 2 * (micrometer - 1000.0) + calc->m_IC0;
        calc->AddReading(micrometer, 0.5 + 4 * 0.05 * std::exp(0.003 * ic));
    }
    calc->Calculate();
    return calc;
}

struct Setup
{
    Setup() : configuration(1)
    {
        configuration.eyePiece = 2.0;
        configuration.description = "Rat mesenteric artery, third branch";
        configuration.user = "J. Doe";
        calculation = FullChamber(configuration);
        wxImage icon(64, 64);
        icon.SetRGB(wxRect(0, 0, 64, 64), 30, 90, 160);
        iconFile = g_folder + "/brisol.ico";
        icon.SaveFile(iconFile, wxBITMAP_TYPE_ICO);
    }

    Configuration configuration;
    std::unique_ptr<Calculation> calculation;
    wxString iconFile;
    GraphStyle style{wxFont(wxFontInfo(10).Family(wxFONTFAMILY_SWISS)), *wxWHITE, *wxBLACK};
};

int Export(Setup& s, bool withGraph)
{
    const Calculation& calc = *s.calculation;
    const GraphStyle& style = s.style;
    ChamberReport::GraphPainter draw;
    if (withGraph)
        draw = [&calc, &style](QelGraphicsContextDC* dc) { Controller::DrawAll(dc, calc, style); };
    return ChamberReport::ExportToPdf(g_folder + "/report.pdf", 1, s.configuration, calc, draw, s.iconFile,
                                      wxDateTime::Now());
}

void ExportToPdf(benchmark::State& state)
{
    Setup s;
    if (s.calculation->m_IC.size() != 15 || s.calculation->m_Status != NormalizationStatus::Success)
        state.SkipWithError("the chamber did not calculate as intended");
    for (auto _ : state)
    {
        if (Export(s, true) != 0)
            state.SkipWithError("the report was not written");
    }
}
BENCHMARK(ExportToPdf)->Unit(benchmark::kMillisecond);

// The same export with an empty picture: text, tables, icon, the picture's encoding and the write.
void ExportWithoutGraphDrawing(benchmark::State& state)
{
    Setup s;
    for (auto _ : state)
        Export(s, false);
}
BENCHMARK(ExportWithoutGraphDrawing)->Unit(benchmark::kMillisecond);

// The graph's 510 x 240 picture alone: context, drawing, and the context's deletion.
void GraphPicture(benchmark::State& state)
{
    Setup s;
    for (auto _ : state)
    {
        wxImage image(510, 240);
        image.SetAlpha();
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
        QelGraphicsContextDC_GraphicsContext dc(gc.get(), wxRect(0, 0, 510, 240), false);
        Controller::DrawAll(&dc, *s.calculation, s.style);
        gc.reset();
        benchmark::DoNotOptimize(image.GetData());
    }
}
BENCHMARK(GraphPicture)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    wxInitializer initializer;
    if (!initializer.IsOk())
        return 1;
    wxInitAllImageHandlers();
    // Settings and reports go to a folder of our own.
    char folder[] = "/tmp/vantrel-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return 1;
    g_folder = folder;
    wxSetEnv("HOME", g_folder);
    wxSetEnv("XDG_DATA_HOME", g_folder + "/data");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxFileName::Rmdir(g_folder, wxPATH_RMDIR_RECURSIVE);
    return 0;
}
