// What the user measured or typed is what a chamber keeps, on the main window with the simulated
// instrument: a countdown's point keeps its micrometer whatever is typed meanwhile, a force typed
// into a reading editor is taken in the unit the editor showed, and File > Add manual reading keeps
// to the 15 stretches the grid has rows for.
#include "ChangeReadingTesting.h"
#include "Configuration.h"
#include "ForceUnits.h"
#include "HidSimulator.h"
#include "ModalTesting.h"
#include "ShellFixture.h"
#include "TimerDialog.h"

#include <wx/button.h>
#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/grid.h>
#include <wx/textctrl.h>

#include <functional>
#include <ostream>

namespace
{
testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new ShellEnvironment);

// What a reading editor showed when it opened.
struct EditorSeen
{
    wxString title;
    wxString forceCaption;
};

// The reading editor answered as a user who types a point and presses OK; meanwhile runs while it
// is open, before the point is typed.
class ExpectTypedPoint : public wxExpectModalBase<ChangeReading, ExpectTypedPoint>
{
public:
    ExpectTypedPoint(double micrometer, double force, EditorSeen* seen = nullptr,
                     std::function<void()> meanwhile = nullptr)
        : m_micrometer(micrometer), m_force(force), m_seen(seen), m_meanwhile(std::move(meanwhile))
    {
    }

protected:
    int OnInvoked(ChangeReading* dialog) const override
    {
        if (m_seen)
        {
            m_seen->title = dialog->GetTitle();
            m_seen->forceCaption = EditorFields::ForceCaption(dialog)->GetLabel();
        }
        if (m_meanwhile)
            m_meanwhile();
        dialog->micrometer = m_micrometer;
        dialog->force = m_force;
        return wxID_OK;
    }

private:
    double m_micrometer;
    double m_force;
    EditorSeen* m_seen;
    std::function<void()> m_meanwhile;
};

wxString Cell(QelNormTab* page, int row, int column)
{
    return wxDynamicCast(page->FindWindow(ID_READINGS_GRID), wxGrid)->GetCellValue(row, column);
}

// Chamber 1 with a Zelk that reports 12.5 mN on every channel.
class ReadingsAsTaken : public ZelkFrameTest
{
protected:
    ReadingsAsTaken() : ZelkFrameTest(12.5f) {}
};

// With a countdown running to the zero point at 1000, File > Add manual reading took (1450, 4) as
// the zero point and emptied the micrometer field, and the countdown's point was then stored at
// micrometer 0 (its IC far below zero), also when Read Force made it read the instrument at once,
// and also with the force of a test-readings file. The countdown's point keeps the micrometer it
// was started with.
TEST_F(ReadingsAsTaken, ACountdownsPointKeepsItsMicrometer)
{
    const struct
    {
        const char* what;
        int delay;
        bool readForceEarly;   // before the averaging window: the instrument is read at once
        const char* testFile;  // chamber 1's test readings, or none
        const char* force;     // of the countdown's point, as the grid shows it
        const char* fieldThen; // the micrometer field once the point is taken
    } cases[] = {
        {"the countdown runs out", 2, false, nullptr, "12.50", ""},
        {"Read Force before the averaging window", 30, true, nullptr, "12.50", ""},
        {"a test-readings file gives the force", 2, false, "1000;3.5\n1100;4.25\n", "3.50", "1100"},
    };
    QelNormTab* page = Page(0);
    const wxString folder = GetSettingsDirectory().GetPath();
    ASSERT_TRUE(wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    const wxString testFile = folder + "/01 ReadingsTest.txt";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.testFile)
        {
            ASSERT_TRUE(wxFFile(testFile, "w").Write(c.testFile));
        }
        else if (wxFileExists(testFile))
        {
            ASSERT_TRUE(wxRemoveFile(testFile));
        }
        ClearPage(); // which reads the test readings again
        ASSERT_TRUE(StartCountdown("1000", c.delay)) << "no countdown";

        EditorSeen seen;
        wxTEST_DIALOG(Command(ID_ADD_MANUAL_READING), ExpectTypedPoint(1450, 4, &seen));
        EXPECT_EQ(seen.title, "Add initial reading");
        EXPECT_EQ(Cell(page, 0, 0), "1450 (X0)");
        if (c.readForceEarly)
        {
            TimerDialog* countdown = OpenCountdown();
            ASSERT_TRUE(countdown);
            const int readForce = 1002; // the countdown's "Read Force" button
            wxCommandEvent click(wxEVT_BUTTON, readForce);
            click.SetEventObject(countdown->FindWindow(readForce));
            countdown->ProcessWindowEvent(click);
        }
        ASSERT_TRUE(PumpUntil([&] { return !page->GetCalculation()->m_Readings.empty() && page->CanStartReading(); },
                              8000))
            << "the countdown measured nothing";

        const Calculation& calculation = *page->GetCalculation();
        EXPECT_EQ(calculation.m_X0, 1450);
        EXPECT_EQ(calculation.m_F0, 4);
        ASSERT_EQ(calculation.m_Readings.size(), 1u);
        EXPECT_EQ(calculation.m_Readings[0].micrometer, 1000);
        EXPECT_EQ(Cell(page, 1, 0), "1000");
        EXPECT_EQ(Cell(page, 1, 2), c.force);
        EXPECT_EQ(wxDynamicCast(page->FindWindow(ID_MICROMETER), wxTextCtrl)->GetValue(), c.fieldThen);
    }
    wxRemoveFile(testFile);
}

// File > Add manual reading added a 16th stretch, which the grid has no row for: it could not be
// seen, changed or deleted, yet was saved and used. The menu's road keeps to 15 stretches with Add
// Point's message, before anything is typed, and counts a countdown under way as the stretch it
// will add; with room left the editor opens as before. Every stretch has its row.
TEST_F(ReadingsAsTaken, ManualReadingKeepsToFifteenStretches)
{
    const struct
    {
        const char* what;
        int held;                   // stretches before the command
        bool countdown;             // one runs to a stretch at 2000 meanwhile
        bool refused;               // else the editor opens and takes a stretch at 2000
        const char* lastMicrometer; // in the grid's last row
    } cases[] = {
        {"15 stretches", 15, false, true, "1300"},
        {"14 stretches and a countdown under way", 14, true, true, "2000"},
        {"14 stretches", 14, false, false, "2000"},
    };
    QelNormTab* page = Page(0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ClearPage();
        page->SetInitialReading(1000, 0.5);
        for (int i = 1; i <= c.held; ++i)
            page->AddReading(1000 + 20 * i, 0.5 + i);
        if (c.countdown)
        {
            ASSERT_TRUE(StartCountdown("2000", 2)) << "no countdown";
        }

        if (c.refused)
        {
            MessageSeen seen;
            wxTEST_DIALOG(Command(ID_ADD_MANUAL_READING), ExpectMessage(wxOK, &seen));
            EXPECT_EQ(seen.message, wxString::FromUTF8("Normalization unsuccessful \u2013 Repeat with increment in "
                                                       "each stretch \u2013 Maximum 15 stretches to reach Target "
                                                       "Pressure"));
            EXPECT_EQ(seen.caption, "Normalization unsuccessful");
            EXPECT_TRUE(seen.style & wxICON_ERROR);
        }
        else
        {
            wxTEST_DIALOG(Command(ID_ADD_MANUAL_READING), ExpectTypedPoint(2000, 30));
        }
        if (c.countdown)
        {
            EXPECT_TRUE(PumpUntil([&] { return page->CanStartReading(); }, 8000)) << "the countdown did not end";
        }

        EXPECT_EQ(page->GetCalculation()->m_Readings.size(), 15u);
        EXPECT_EQ(Cell(page, QelNormTab::MaxReadings, 0), c.lastMicrometer);
    }
}

// A reading editor and the unit switch that comes while it is open.
struct UnitSwitch
{
    const char* name;
    bool changePoint;    // else File > Add manual reading on an empty chamber
    int modeBefore;      // Force unit menu command in force when the editor opens
    int switchCommand;   // Force unit menu command chosen meanwhile; 0: a grams instrument reports
    const char* caption; // the editor's force caption
    double typed;
    double stored;       // mN
    const char* shown;   // the grid's force cell afterwards
};

void PrintTo(const UnitSwitch& c, std::ostream* out)
{
    *out << c.name;
}

const UnitSwitch kUnitSwitches[] = {
    {"HandEntryGramsInstrument", false, ID_FORCE_UNIT_DEVICE, 0, "Force (mN)", 25, 25, "2.55"},
    {"ChangePointGramsInstrument", true, ID_FORCE_UNIT_DEVICE, 0, "Force (mN)", 25, 25, "2.55"},
    {"HandEntryGramsChosen", false, ID_FORCE_UNIT_MN, ID_FORCE_UNIT_G, "Force (mN)", 25, 25, "2.55"},
    {"ChangePointMilliNewtonChosen", true, ID_FORCE_UNIT_G, ID_FORCE_UNIT_MN, "Force (g)", 2.5,
     2.5 * kMilliNewtonsPerGram, "24.52"},
};

class TypedForceUnit : public FrameTest, public testing::WithParamInterface<UnitSwitch>
{
protected:
    void TearDown() override
    {
        hidsim::Detach(GramsVorn());
        if (frame)
        {
            PumpUntil([&] { return StatusText().empty(); }, 10000);
            Command(ID_FORCE_UNIT_DEVICE);
        }
        FrameTest::TearDown();
    }

    // A Vorn that reports grams, unplugged until a case plugs it in: it reports its unit when it
    // connects, so the unit is set while nothing can connect to it.
    static hidsim::DeviceId GramsVorn()
    {
        static const hidsim::DeviceId vorn = [] {
            const hidsim::DeviceId id = hidsim::Attach(hidsim::Family::Vorn);
            hidsim::Detach(id);
            hidsim::SetUnitByte(id, 0);
            return id;
        }();
        return vorn;
    }
};

// A grams instrument plugged in while File > Add manual reading showed "Force (mN)": the 25 typed
// was stored as 25 g (245.17 mN) and shown as 25.00 g; the same with Change point, and with the
// Force unit menu's choice. A force typed into an editor is taken in the unit the editor showed.
TEST_P(TypedForceUnit, ForceIsTakenInTheUnitTheEditorShowed)
{
    const UnitSwitch& c = GetParam();
    QelNormTab* page = Page(0);
    // Connected and gone at once, before its unit was set: no trace of it is left in the window.
    GramsVorn();
    ASSERT_TRUE(PumpUntil([&] { return StatusText().empty(); }, 10000));
    Command(c.modeBefore);
    if (c.changePoint)
    {
        page->SetInitialReading(1000, 0.5);
        page->AddReading(1100, 6);
        wxDynamicCast(page->FindWindow(ID_READINGS_GRID), wxGrid)->SelectRow(1);
    }
    const bool shownBefore = page->GetConfiguration().IsForceInMilliNewton();

    const auto switchUnit = [&] {
        if (c.switchCommand != 0)
            Command(c.switchCommand);
        else
            hidsim::Reattach(GramsVorn());
        EXPECT_TRUE(PumpUntil([&] { return page->GetConfiguration().IsForceInMilliNewton() != shownBefore; }, 10000))
            << "the unit did not switch";
    };
    EditorSeen seen;
    const double micrometer = c.changePoint ? 1100 : 1000;
    if (c.changePoint)
    {
        wxCommandEvent change(wxEVT_MENU, ID_CHANGE_POINT);
        wxTEST_DIALOG(page->GetEventHandler()->ProcessEvent(change),
                      ExpectTypedPoint(micrometer, c.typed, &seen, switchUnit));
    }
    else
    {
        wxTEST_DIALOG(Command(ID_ADD_MANUAL_READING), ExpectTypedPoint(micrometer, c.typed, &seen, switchUnit));
    }

    EXPECT_EQ(seen.forceCaption, c.caption);
    const Calculation& calculation = *page->GetCalculation();
    if (c.changePoint)
    {
        ASSERT_EQ(calculation.m_Readings.size(), 1u);
        EXPECT_EQ(calculation.m_Readings[0].micrometer, 1100);
        EXPECT_DOUBLE_EQ(calculation.m_Readings[0].force, c.stored);
        EXPECT_EQ(Cell(page, 1, 2), c.shown);
    }
    else
    {
        EXPECT_EQ(calculation.m_X0, 1000);
        EXPECT_DOUBLE_EQ(calculation.m_F0, c.stored);
        EXPECT_EQ(Cell(page, 0, 2), c.shown);
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, TypedForceUnit, testing::ValuesIn(kUnitSwitches),
                         [](const testing::TestParamInfo<UnitSwitch>& info) { return std::string(info.param.name); });
} // namespace
