// Chamber settings files written by hand, as the main window shows them and saves them: one with
// only some keys (a missing key must not leave its setting at 0, where a tissue length of 0 makes
// the tension and pressure columns "-nan"), and one with values and texts the program must neither
// misread nor rewrite.
#include "Configuration.h"
#include "SettingsDlg.h"
#include "ShellFixture.h"
#include "Wait.h"

#include <wx/filename.h>
#include <wx/grid.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

namespace
{
// A main window started over a chamber 1 settings file of the bytes given.
class HandWrittenSettingsTest : public FrameTest
{
protected:
    explicit HandWrittenSettingsTest(std::string bytes) : m_bytes(std::move(bytes)) {}

    void SetUp() override
    {
        const wxFileName folder = GetSettingsDirectory();
        ASSERT_TRUE(folder.Mkdir(wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        m_file = folder.GetPath() + "/" + Configuration::GetSettingsFileName(1);
        ASSERT_TRUE(std::ofstream(m_file.fn_str()) << m_bytes);
        FrameTest::SetUp();
    }

    void TearDown() override
    {
        FrameTest::TearDown();
        wxRemoveFile(m_file);
    }

    std::string FileBytes() const
    {
        std::ifstream in(m_file.fn_str());
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    std::string m_bytes;
    wxString m_file;
};

class PartialSettingsTest : public HandWrittenSettingsTest
{
protected:
    PartialSettingsTest() : HandWrittenSettingsTest("delayTime=0\nic=0.8\n") {}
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

namespace
{
// Written by hand as a European user does, with a description and user that name variables and a
// sound file name in Latin-1.
const std::string kHandEdited = "; chamber 1\neyePiece=2,25\nic=1,1\ntargetPressure=10,0\nwireOrPinDiameter=25,5\n"
                                "onlineAverageTime=2\ndelayTime=0\n[Sounds]\nfileName=/home/u/Ger\xE4usch.wav\n"
                                "[Info]\nDescription=Rat $HOME aorta\nUser=$USER\n";

class HandEditedSettingsTest : public HandWrittenSettingsTest
{
protected:
    HandEditedSettingsTest() : HandWrittenSettingsTest(kHandEdited) {}
};

// The page shows the texts as the file holds them, and leaving the averaging field saves that
// setting alone: every other line stays as the hand wrote it.
TEST_F(HandEditedSettingsTest, LeavingOneFieldSavesThatSettingAlone)
{
    QelNormTab* page = Page(0);
    const Configuration& settings = page->GetConfiguration();
    EXPECT_EQ(settings.description, "Rat $HOME aorta");
    EXPECT_EQ(settings.user, "$USER");
    EXPECT_TRUE(settings.soundFileName.empty()) << "a name that is not UTF-8 is not shown as another";
    EXPECT_EQ(settings.eyePiece, 1.4);

    auto* averaging = wxDynamicCast(page->FindWindow(SettingsPanel::ID_AVERAGING_TIME), wxTextCtrl);
    ASSERT_TRUE(averaging);
    ASSERT_TRUE(EnterText(averaging, "5", false));
    ASSERT_TRUE(PumpUntil([&] { return averaging->GetValue() == "5"; }, 3000));
    wxUIActionSimulator().Char(WXK_TAB);
    std::string expected = kHandEdited;
    expected.replace(expected.find("onlineAverageTime=2"), 19, "onlineAverageTime=5");
    EXPECT_TRUE(PumpUntil([&] { return FileBytes() == expected; }, 3000)) << FileBytes();
    EXPECT_EQ(settings.onlineAverageTime, 5);
}
} // namespace
