// Reads any bytes as a normalization data file as Open reads them; every element below the root of
// a file accepted goes to the chamber loader, then the chamber is recalculated and its CSV table
// written, as opening a damaged or hostile file and exporting it would. An assertion counts as a
// finding.
#include "Calculation.h"
#include "ChamberCsv.h"
#include "ChamberXml.h"
#include "Configuration.h"
#include "DataFileCheck.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/utils.h>
#include <wx/xml/xml.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
wxString g_folder;
wxString g_csvPath;

void AbortOnAssert(const wxString&, int, const wxString&, const wxString&, const wxString&)
{
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static wxInitializer initializer;
    wxSetAssertHandler(AbortOnAssert);
    // Settings files and the table go to a folder of our own, never the user's.
    char folder[] = "/tmp/vantrel-fuzz-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        std::abort();
    wxSetEnv("HOME", folder);
    wxSetEnv("XDG_DATA_HOME", wxString(folder) + "/data");
    g_folder = folder;
    g_csvPath = g_folder + "/chamber.csv";
    std::atexit([] { wxFileName::Rmdir(g_folder, wxPATH_RMDIR_RECURSIVE); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    wxXmlDocument doc;
    if (DataFileCheck::ReadBytes(data, size, doc) != DataFileCheck::Accepted)
        return 0;
    // Well-formed XML has a root element: an accepted file without one is a fault of the pass.
    if (doc.GetRoot() == nullptr)
        std::abort();

    Configuration configuration(1);
    configuration.dontLoadSave = true;
    Calculation calculation;
    for (const wxXmlNode* element = doc.GetRoot()->GetChildren(); element != nullptr; element = element->GetNext())
    {
        ChamberXml::Load(element, configuration, calculation);
        calculation.SetSettings(configuration.targetPressure, configuration.ic, configuration.eyePiece,
                                configuration.wireOrPinDiameter);
        calculation.Calculate();
        ChamberCsv::Export(g_csvPath, configuration, calculation);
        calculation.ForEachCurvePoint([](double, double) {});
    }
    return 0;
}
