// The chamber page's files: its element of the data file, its CSV table and its PDF report.
#include "ChamberCsv.h"
#include "ChamberReport.h"
#include "ChamberXml.h"
#include "QelNormTab.h"
#include "ReplacingFile.h"
#include "SystemSounds.h"
#include "graph/Controller.h"

#include <wx/datetime.h>
#include <wx/grid.h>

int QelNormTab::SaveToXml(wxXmlNode* rootnode)
{
    return ChamberXml::Save(rootnode, m_chamber, m_configuration, *m_calculation);
}

int QelNormTab::LoadFromXml(wxXmlNode* node)
{
    AbandonReading();
    ChamberXml::Load(node, m_configuration, *m_calculation);
    TransferDataToWindow();
    // The settings now come from the data file, no unsaved change: keep the chamber's settings file
    // as it is. Saving still runs the change callback, which applies the settings, recalculates
    // and fills the grid.
    m_configuration.dontLoadSave = true;
    m_appliedSettings = ChamberXml::SettingsOf(m_configuration);
    m_configuration.Save();
    // The loaded readings start at the top: a grid left scrolled would hide X0 and the first ones.
    m_grid->Scroll(0, 0);
    return 0;
}

int QelNormTab::ExportToCsv(const wxString& fullPath)
{
    return ChamberCsv::Export(fullPath, m_configuration, *m_calculation);
}

int QelNormTab::ExportToPdf(const wxString& fullPath)
{
    std::string bytes;
    return PdfBytes(bytes) && ReplacingFile::WriteWhole(fullPath, bytes).Ok() ? 0 : 1;
}

std::string QelNormTab::CsvBytes() const
{
    return ChamberCsv::Text(m_configuration, *m_calculation);
}

bool QelNormTab::PdfBytes(std::string& bytes)
{
    Controller* controller = m_controller;
    const auto drawGraph = [controller](QelGraphicsContextDC* dc) {
        if (controller != nullptr)
            controller->DrawAll(dc);
    };
    return ChamberReport::Build(bytes, m_chamber, m_configuration, *m_calculation, drawGraph, GetIconFileName(),
                                wxDateTime::Now());
}
