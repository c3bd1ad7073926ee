// The chamber page's files through the page itself: its element of the data file into another
// page (fields, grid and the settings file left alone), and its reports with the graph window's
// own drawing and the application's icon.
#include "PageFixture.h"
#include "PdfReader.h"
#include "AssertRecorder.h"
#include "SettingsDlg.h"

#include <wx/filename.h>
#include <wx/grid.h>
#include <wx/textctrl.h>
#include <wx/xml/xml.h>

#include <fstream>
#include <sstream>

namespace
{
class PageFiles : public PageFixture
{
};

const std::vector<std::pair<double, double>> Rising = {{1100, 1.189}, {1200, 1.694}, {1300, 2.765},
                                                       {1400, 4.586}, {1500, 7.796}, {1600, 14.473}};

// Loading a chamber must show what it loaded (settings fields, grid) and keep the chamber's own
// settings file untouched, while later edits still reach the calculation.
TEST_F(PageFiles, ElementMovesAChamberIntoAnotherPage)
{
    MakePage(1);
    m_page->GetConfiguration().eyePiece = 2.0;
    m_page->GetConfiguration().description = "left carotid";
    m_page->GetConfiguration().Save();
    AddPoints(1000, 0.5, Rising);
    wxXmlDocument doc;
    doc.SetRoot(new wxXmlNode(wxXML_ELEMENT_NODE, "Normalization"));
    wxXmlNode* element = new wxXmlNode(wxXML_ELEMENT_NODE, "Chamber");
    doc.GetRoot()->AddChild(element);
    EXPECT_EQ(m_page->SaveToXml(element), 0);
    {
        AssertRecorder::ExpectAssertions expected;
        EXPECT_EQ(m_page->SaveToXml(nullptr), 0);
        EXPECT_EQ(expected.Conditions(), std::vector<std::string>{"rootnode != nullptr"});
    }
    m_frame->Destroy();
    m_frame = nullptr;
    Pump([] { return false; }, 20);

    MakePage(2);
    const wxString settingsFile = m_home.SettingsDir() + "/02 Settings.ini";
    ASSERT_FALSE(wxFileName::FileExists(settingsFile));
    EXPECT_EQ(m_page->LoadFromXml(element), 0);
    EXPECT_FALSE(wxFileName::FileExists(settingsFile));
    EXPECT_TRUE(m_page->GetConfiguration().dontLoadSave);
    EXPECT_FALSE(m_page->IsModified());
    EXPECT_EQ(m_page->GetConfiguration().description, "left carotid");

    // The grid and the calculation show the loaded points under the loaded settings.
    EXPECT_EQ(Cell(0, 0), "1000 (X0)");
    EXPECT_EQ(Cell(6, 0), "1600");
    EXPECT_EQ(m_page->GetCalculation()->m_Status, NormalizationStatus::Success);
    EXPECT_EQ(m_page->GetCalculation()->m_TensionDivisor, 4.0);
    auto* tissue = wxDynamicCast(m_page->FindWindow(SettingsPanel::ID_TISSUE_LENGTH), wxTextCtrl);
    ASSERT_NE(tissue, nullptr);
    EXPECT_EQ(tissue->GetValue(), "2.00");

    // A settings edit afterwards still recalculates, and still leaves the file alone.
    m_page->GetConfiguration().eyePiece = 1.0;
    m_page->GetConfiguration().Save();
    EXPECT_EQ(m_page->GetCalculation()->m_TensionDivisor, 2.0);
    EXPECT_FALSE(wxFileName::FileExists(settingsFile));
}

// The reports as the main window asks for them: the graph drawn by the page's graph window, the
// icon from the program's Resources folder.
TEST_F(PageFiles, ReportsFromThePage)
{
    MakePage(3);
    AddPoints(1000, 0.5, Rising);
    const std::string pdf = m_home.Path() + "/page.pdf";
    EXPECT_EQ(m_page->ExportToPdf(pdf), 0);
    EXPECT_TRUE(PdfReader::QpdfCheck(pdf));
    const auto pages = PdfReader::Words(pdf);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(PdfReader::FindLine(pages[0], "Chamber: 3"), nullptr);
    EXPECT_NE(PdfReader::FindLine(pages[0], "Normalization preload. Set micrometer to"), nullptr);
    bool graph = false;
    for (const auto& image : PdfReader::Images(pdf))
        graph = graph || (image.width == 510 && image.height == 240 && image.type == "image");
    EXPECT_TRUE(graph);
    EXPECT_GE(PdfReader::Images(pdf).size(), 3u); // the icon came from the Resources folder
    EXPECT_EQ(m_page->ExportToPdf(m_home.Path() + "/missing/page.pdf"), 1);

    const std::string csv = m_home.Path() + "/page.csv";
    EXPECT_EQ(m_page->ExportToCsv(csv), 0);
    std::ifstream in(csv, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str().substr(0, 51), "Micrometer;IC;Force(mn);Resting Wall Tension;ERTP\r\n");
}
} // namespace
