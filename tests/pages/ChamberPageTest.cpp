// The chamber page: its button and field, the grid in either unit, the unit switch, the modified
// flag with the title, File > New and the export rule. The settings are the defaults (tissue
// length 1.4 mm, wire 40 µm: IC0 = 205.66, tension divisor 2.8, target pressure 13.3 kPa).
#include "AssertRecorder.h"
#include "PageFixture.h"

#include <wx/button.h>
#include <wx/grid.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace
{
using ChamberPage = PageFixture;

// The label must tell a first point from the others and say when no instrument is there; File >
// New must bring the first-point label back.
TEST_F(ChamberPage, ButtonLabelFollowsZeroPointAndConnection)
{
    MakePage();
    UpdateUI();
    EXPECT_EQ(AddPointButton()->GetLabel(), "Add Initial Point (offline)");
    m_online(true);
    UpdateUI();
    EXPECT_EQ(AddPointButton()->GetLabel(), "Add Initial Point");

    m_page->SetInitialReading(1000, 5);
    UpdateUI();
    EXPECT_EQ(AddPointButton()->GetLabel(), "Add Point");
    const int shortWidth = AddPointButton()->GetSize().x;
    m_online(false);
    UpdateUI();
    EXPECT_EQ(AddPointButton()->GetLabel(), "Add Point (offline)");
    // The button fits its label: it grows with a longer one and shrinks back with a shorter one.
    EXPECT_GT(AddPointButton()->GetSize().x, shortWidth);
    m_online(true);
    UpdateUI();
    EXPECT_EQ(AddPointButton()->GetSize().x, shortWidth);
    m_online(false);

    m_page->ClearAllReadings();
    UpdateUI();
    EXPECT_EQ(AddPointButton()->GetLabel(), "Add Initial Point (offline)");
    EXPECT_TRUE(AddPointButton()->IsEnabled());
    EXPECT_TRUE(Field()->IsEnabled());
}

// The field must show every key as typed, with no key dropped (Add Point refuses what is no
// micrometer, above 99999 or with decimals, rather than the field taking another number than the
// one typed), and show 0 as empty.
TEST_F(ChamberPage, MicrometerFieldTakesEveryDigit)
{
    MakePage();
    EXPECT_EQ(Field()->GetValue(), "") << "0 shows as an empty field";

    ASSERT_TRUE(Pump([&] { return Field()->IsShownOnScreen(); }, 2000));
    Field()->SetFocus();
    ASSERT_TRUE(Pump([&] { return Field()->HasFocus(); }, 2000));
    wxUIActionSimulator sim;
    sim.Text("12a.3-4.");
    Pump([&] { return Field()->GetValue() == "12a.3-4."; }, 2000);
    EXPECT_EQ(Field()->GetValue(), "12a.3-4.");

    Field()->ChangeValue("9999");
    Field()->SetInsertionPointEnd();
    sim.Text("99");
    Pump([&] { return Field()->GetValue() == "999999"; }, 2000);
    EXPECT_EQ(Field()->GetValue(), "999999");
}

// Row 0 shows the zero point; each reading its IC, force, RWT and ERTP; the force in the shown
// unit while RWT and ERTP stay computed from mN; rows past the readings are empty.
TEST_F(ChamberPage, GridShowsPointsInTheChosenUnit)
{
    struct Case
    {
        int unit;
        const char* label;
        const char* f0;
        const char* f2;
    };
    for (const Case& c : {Case{1, "Force (mN)", "9.81", "15.41"}, Case{2, "Force (g)", "1.00", "1.57"}})
    {
        SCOPED_TRACE(c.label);
        MakePage();
        m_page->SetForceUnit(c.unit);
        AddPoints(1000.7, 9.80665, {{1000.7, 9.80665}, {1050.7, 9.80665 + 5.6}});

        ASSERT_EQ(Grid()->GetNumberRows(), 16);
        ASSERT_EQ(Grid()->GetNumberCols(), 5);
        EXPECT_EQ(Grid()->GetColLabelValue(0), "Micrometer");
        EXPECT_EQ(Grid()->GetColLabelValue(2), c.label);
        EXPECT_EQ(Grid()->GetColLabelValue(4), "ERTP (kPa)");

        EXPECT_EQ(Cell(0, 0), "1000 (X0)");
        EXPECT_EQ(Cell(0, 1), "205.66");
        EXPECT_EQ(Cell(0, 2), c.f0);
        EXPECT_EQ(Cell(0, 3), "");

        // A reading at the zero point's force has no tension.
        EXPECT_EQ(Cell(1, 1), "205.66");
        EXPECT_EQ(Cell(1, 3), "0.00");
        EXPECT_EQ(Cell(1, 4), "0.00");

        EXPECT_EQ(Cell(2, 0), "1050");
        EXPECT_EQ(Cell(2, 1), "305.66");
        EXPECT_EQ(Cell(2, 2), c.f2);
        EXPECT_EQ(Cell(2, 3), "2.00");
        EXPECT_EQ(Cell(2, 4), "41.11");
        for (int column = 0; column < 5; ++column)
            EXPECT_EQ(Cell(3, column), "");

        m_frame->Destroy();
        m_frame = nullptr;
        Pump([] { return false; }, 20);
    }
}

// A switch to the unit already in force must not refill the grid; a real switch relabels and
// refills it; a unit that does not exist is a programming error.
TEST_F(ChamberPage, ForceUnitSwitchOnlyActsOnAChange)
{
    MakePage();
    AddPoints(1000, 9.80665, {});
    Grid()->SetCellValue(0, 2, "untouched");
    m_page->SetForceUnit(1);
    EXPECT_EQ(Cell(0, 2), "untouched");

    m_page->SetForceUnit(2);
    EXPECT_EQ(Grid()->GetColLabelValue(2), "Force (g)");
    EXPECT_EQ(Cell(0, 2), "1.00");

    AssertRecorder::ExpectAssertions expect;
    m_page->SetForceUnit(3);
    EXPECT_EQ(expect.Conditions(), std::vector<std::string>{"unit == 1 || unit == 2"});
}

// The application-wide unit reaches every page through its signal.
TEST_F(ChamberPage, ApplicationUnitRelabelsTheGrid)
{
    MakePage();
    AddPoints(1000, 9.80665, {});
    m_appConfiguration.unit = ForceUnitMode::Gram;
    m_appConfiguration.changed();
    EXPECT_EQ(Grid()->GetColLabelValue(2), "Force (g)");
    EXPECT_EQ(Cell(0, 2), "1.00");
}

// A change to the readings makes the data file's name stale: it must go, and the title with it;
// without a name there is no title to touch, and clearing the flag never touches either.
TEST_F(ChamberPage, ModifiedClearsTheFileNameAndTitle)
{
    MakePage();
    m_page->SetModified(true);
    EXPECT_TRUE(m_page->IsModified());
    EXPECT_TRUE(m_host.titles.empty());

    m_page->SetFileName("rat 12.xml");
    m_page->SetModified(false);
    EXPECT_EQ(m_page->GetFileName(), "rat 12.xml");
    EXPECT_TRUE(m_host.titles.empty());

    m_page->SetModified(true);
    EXPECT_EQ(m_page->GetFileName(), "");
    EXPECT_EQ(m_host.titles, std::vector<wxString>{""});

    m_page->ClearModified();
    EXPECT_FALSE(m_page->IsModified());
}

// With a test-readings file the field shows its first micrometer once the application idles,
// and File > New brings it back; everything else of the chamber goes.
TEST_F(ChamberPage, NewRestoresTheFirstTestMicrometer)
{
    WriteSettingsFile("01 ReadingsTest.txt", "# prepared\n1200;5\n1300;7\n");
    MakePage();
    EXPECT_EQ(Field()->GetValue(), "1200");

    AddPoints(1200, 5, {{1300, 7}});
    m_page->SetFileName("old.xml");
    Field()->ChangeValue("4321");
    m_page->ClearAllReadings();
    EXPECT_EQ(Field()->GetValue(), "1200");
    EXPECT_FALSE(m_page->GetCalculation()->HasZeroPoint());
    EXPECT_TRUE(m_page->GetCalculation()->m_Readings.empty());
    EXPECT_EQ(Cell(0, 0), "");
    EXPECT_EQ(Cell(1, 0), "");
    EXPECT_FALSE(m_page->IsModified());
    EXPECT_EQ(m_page->GetFileName(), "");
    EXPECT_EQ(m_host.titles.back(), "");
}

// Without a test file File > New keeps what the field held.
TEST_F(ChamberPage, NewWithoutTestFileKeepsTheField)
{
    MakePage();
    Field()->ChangeValue("4321");
    Field()->GetValidator()->TransferFromWindow();
    m_page->ClearAllReadings();
    EXPECT_EQ(Field()->GetValue(), "4321");
}

// File > New without a settings file brings the chamber back to mN, the force column's label
// included: "Force (g)" must not stay over values in mN.
TEST_F(ChamberPage, NewWithoutSettingsFileShowsForcesInMilliNewton)
{
    MakePage();
    m_page->SetForceUnit(2);
    EXPECT_EQ(Grid()->GetColLabelValue(2), "Force (g)");
    m_page->ClearAllReadings();
    m_page->SetInitialReading(1000, 9.80665);
    EXPECT_EQ(Cell(0, 2), "9.81");
    EXPECT_EQ(Grid()->GetColLabelValue(2), "Force (mN)");
}

// Export is offered for a curve that reached the target pressure or did not converge, never for
// an extrapolated one nor without points.
TEST_F(ChamberPage, ResultOnlyForSuccessOrNoConvergence)
{
    MakePage();
    EXPECT_FALSE(m_page->HasResult());
    struct Step
    {
        double micrometer;
        double force;
        int status;
        bool result;
    };
    m_page->SetInitialReading(1000, 0);
    // One point cannot be fitted; two below the target are extrapolated; one past it (17.75 kPa)
    // reaches it.
    for (const Step& step : {Step{1050, 1, NormalizationStatus::NoConvergence, true},
                             Step{1100, 2, NormalizationStatus::Extrapolated, false},
                             Step{1150, 4, NormalizationStatus::Success, true}})
    {
        SCOPED_TRACE(step.micrometer);
        m_page->AddReading(step.micrometer, step.force);
        EXPECT_EQ(m_page->GetCalculation()->m_Status, step.status);
        EXPECT_EQ(m_page->HasResult(), step.result);
    }
}

// A page made without the main window's signals reports it and still works.
TEST_F(ChamberPage, MissingSignalsAreReported)
{
    {
        AssertRecorder::ExpectAssertions expect;
        m_frame = new wxFrame(nullptr, wxID_ANY, "page");
        m_page = new QelNormTab(m_frame, nullptr, 1, nullptr, nullptr);
        EXPECT_EQ(expect.Conditions(), (std::vector<std::string>{"signal != nullptr", "tabSignal != nullptr"}));
    }
    m_page->SetInitialReading(1000, 5);
    EXPECT_EQ(Cell(0, 0), "1000 (X0)");
}
} // namespace
