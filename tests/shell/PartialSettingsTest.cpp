// A chamber whose settings file was written by hand with only some keys, as the main window shows
// it: the missing keys left the settings at 0, and a tissue length of 0 made the tension and
// pressure columns "-nan".
#include "Configuration.h"
#include "ShellFixture.h"

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/grid.h>

#include <cmath>

namespace
{
class PartialSettingsTest : public FrameTest
{
protected:
    void SetUp() override
    {
        const wxFileName folder = GetSettingsDirectory();
        ASSERT_TRUE(folder.Mkdir(wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        m_file = folder.GetPath() + "/" + Configuration::GetSettingsFileName(1);
        ASSERT_TRUE(wxFFile(m_file, "w").Write("delayTime=0\nic=0.8\n"));
        FrameTest::SetUp();
    }

    void TearDown() override
    {
        FrameTest::TearDown();
        wxRemoveFile(m_file);
    }

    wxString m_file;
};

TEST_F(PartialSettingsTest, MissingKeysShowTheirDefaultsAndTheResultsAreNumbers)
{
    QelNormTab* page = Page(0);
    const Configuration& settings = page->GetConfiguration();
    EXPECT_EQ(0, settings.delayTime);
    EXPECT_EQ(0.8, settings.ic);
    EXPECT_EQ(1.4, settings.eyePiece);
    EXPECT_EQ(13.3, settings.targetPressure);
    EXPECT_EQ(40.0, settings.wireOrPinDiameter);

    page->SetInitialReading(1000, 0.5);
    page->AddReading(1100, 1.5);
    page->AddReading(1200, 4.0);
    auto* grid = wxDynamicCast(page->FindWindow(ID_READINGS_GRID), wxGrid);
    ASSERT_TRUE(grid);
    for (int row = 1; row <= 2; ++row)
    {
        // Micrometer, IC, force, then the tension and the pressure.
        for (int column = 3; column <= 4; ++column)
        {
            SCOPED_TRACE(wxString::Format("row %d, column %d", row, column).ToStdString());
            double value = 0.0;
            const wxString cell = grid->GetCellValue(row, column);
            ASSERT_TRUE(cell.ToCDouble(&value)) << cell;
            EXPECT_TRUE(std::isfinite(value) && value > 0.0) << cell;
        }
    }
}
} // namespace
