// Checks any bytes as a normalization data file against the bounds Open checks first; bytes that
// keep them are loaded and every element below the root goes to the chamber loader, then the
// chamber is recalculated and its CSV table written, as opening a damaged or hostile file and
// exporting it would. An assertion counts as a finding.
#include "Calculation.h"
#include "ChamberCsv.h"
#include "ChamberXml.h"
#include "Configuration.h"
#include "DataFileCheck.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/mstream.h>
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
    const DataFileCheck::Result checked = DataFileCheck::CheckBytes(data, size);
    if (checked != DataFileCheck::Accepted && checked != DataFileCheck::Unusable)
        return 0;
    wxLogNull quiet; // a malformed document is logged by the parser
    wxMemoryInputStream in(data, size);
    wxXmlDocument doc;
    const bool loaded = doc.Load(in);
    // Open refuses what the check finds unusable without asking the toolkit: the toolkit must
    // refuse it too, or a file that opened before would no longer open.
    if (checked == DataFileCheck::Unusable && loaded)
        std::abort();
    if (!loaded || doc.GetRoot() == nullptr)
        return 0;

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
