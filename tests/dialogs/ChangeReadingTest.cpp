// The reading editor in its real modal loop: captions, how the numbers show, and which typed
// values OK accepts and hands back.
#include "ChangeReadingTesting.h"
#include "WindowTesting.h"

#include <string>
#include <vector>

namespace
{
class ChangeReadingTest : public testing::Test
{
protected:
    OnlyTheReadingEditor m_hook;
};

// The caption must name the unit the caller converts from, or a force in g is taken as mN.
TEST_F(ChangeReadingTest, CaptionsNameTheForceUnit)
{
    const struct
    {
        bool milliNewton;
        const char* caption;
    } cases[] = {{true, "Force (mN)"}, {false, "Force (g)"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.caption);
        ProbedChangeReading dialog(nullptr, c.milliNewton);
        EXPECT_EQ("Change reading", dialog.GetTitle());
        EXPECT_EQ("Micrometer", dialog.MicrometerCaption()->GetLabel());
        EXPECT_EQ(c.caption, dialog.ForceCaption()->GetLabel());
        EXPECT_NE(0, dialog.GetWindowStyleFlag() & wxCLOSE_BOX);
        for (int id : {wxID_OK, wxID_CANCEL})
        {
            wxWindow* button = dialog.FindWindow(id);
            ASSERT_NE(nullptr, button);
            EXPECT_FALSE(button->GetLabel().empty()) << "the stock label shows";
        }
    }
}

// What the caller wrote must show when the dialog opens: 0 as an empty field, forces with two
// decimals, and a title the caller set.
TEST_F(ChangeReadingTest, FieldsShowWhatTheCallerWrote)
{
    const struct
    {
        double micrometer;
        double force;
        const char* micrometerText;
        const char* forceText;
    } cases[] = {{0, 0, "", ""}, {1200, 12.5, "1200", "12.50"}, {99999, 2000, "99999", "2000.00"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.micrometerText);
        ProbedChangeReading dialog(nullptr, true);
        dialog.micrometer = c.micrometer;
        dialog.force = c.force;
        dialog.SetTitle("Add reading");
        std::string micrometerText, forceText, title;
        const int result = dialog.ShowModalWhile([&] {
            micrometerText = dialog.MicrometerField()->GetValue().ToStdString();
            forceText = dialog.ForceField()->GetValue().ToStdString();
            title = dialog.GetTitle().ToStdString();
            dialog.Click(wxID_CANCEL);
        });
        EXPECT_EQ(wxID_CANCEL, result);
        EXPECT_EQ(c.micrometerText, micrometerText);
        EXPECT_EQ(c.forceText, forceText);
        EXPECT_EQ("Add reading", title);
    }
}

// OK hands back only values inside the ranges: an out-of-range one keeps the dialog open, changes
// nothing and says why; an empty force counts as 0, while an empty micrometer (taken as 0, it
// would give a point at no position) is refused like 0; Cancel never changes what the caller wrote.
TEST_F(ChangeReadingTest, OkAcceptsOnlyValuesInRange)
{
    const struct
    {
        const char* name;
        bool milliNewton;
        const char* micrometerText;
        const char* forceText;
        bool accepted;
        double micrometer; // when accepted
        double force;
        const char* refusal; // when refused
    } cases[] = {
        {"largest in mN", true, "99999", "2000", true, 99999, 2000, ""},
        {"empty force is 0", true, "1", "", true, 1, 0, ""},
        {"zero force in g", false, "1", "0", true, 1, 0, ""},
        {"two decimals", false, "250", "12.34", true, 250, 12.34, ""},
        {"largest in g", false, "1", "200", true, 1, 200, ""},
        {"micrometer above 99999", true, "100000", "5", false, 0, 0,
         "Validation conflict: Micrometer must be a number from 1 to 99999."},
        {"empty micrometer", true, "", "5", false, 0, 0,
         "Validation conflict: Micrometer must be a number from 1 to 99999."},
        {"micrometer 0", false, "0", "", false, 0, 0,
         "Validation conflict: Micrometer must be a number from 1 to 99999."},
        {"force above 2000 mN", true, "500", "2000.01", false, 0, 0,
         "Validation conflict: Force (mN) must be a number from 0.00 to 2000.00."},
        {"force above 200 g", false, "500", "200.01", false, 0, 0,
         "Validation conflict: Force (g) must be a number from 0.00 to 200.00."},
        {"2000 is too much in g", false, "500", "2000", false, 0, 0,
         "Validation conflict: Force (g) must be a number from 0.00 to 200.00."},
        {"negative force typed in", true, "500", "-1", false, 0, 0,
         "Validation conflict: Force (mN) must be a number from 0.00 to 2000.00."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_hook.refusals.clear();
        ProbedChangeReading dialog(nullptr, c.milliNewton);
        dialog.micrometer = 1234;
        dialog.force = 5.5;
        const auto [result, stayedOpen] = dialog.TypeAndPressOk(c.micrometerText, c.forceText);
        if (c.accepted)
        {
            EXPECT_EQ(wxID_OK, result);
            EXPECT_EQ(c.micrometer, dialog.micrometer);
            EXPECT_DOUBLE_EQ(c.force, dialog.force);
            EXPECT_TRUE(m_hook.refusals.empty());
        }
        else
        {
            EXPECT_EQ(std::vector<std::string>{c.refusal}, m_hook.refusals);
            EXPECT_TRUE(stayedOpen);
            EXPECT_EQ(wxID_CANCEL, result);
            EXPECT_EQ(1234, dialog.micrometer);
            EXPECT_EQ(5.5, dialog.force);
        }
    }
}

// A point the instrument measured passes the editor unchanged: a slack preparation reads slightly
// negative (-0.30 mN), which the force range alone refuses, and a data file may bring a force above
// the range. A field left as shown hands back the exact value (not the two decimals it shows); a
// typed force is a plain number, never negative, up to the larger of the range and the value the
// field opened with.
TEST_F(ChangeReadingTest, MeasuredValuesPassUnchanged)
{
    const struct
    {
        const char* name;
        bool milliNewton;
        double openForce;
        const char* forceText; // nullptr: left as shown
        bool accepted;
        double force; // when accepted
        const char* refusal;
    } cases[] = {
        {"-0.30 mN left as shown", true, -0.30, nullptr, true, -0.30, ""},
        {"-0.3012 mN keeps its digits", true, -0.3012, nullptr, true, -0.3012, ""},
        {"-0.0306 g keeps its digits", false, -0.0305915, nullptr, true, -0.0305915, ""},
        {"2500 mN from a file left as shown", true, 2500, nullptr, true, 2500, ""},
        {"retyped as shown", true, -0.30, "-0.30", true, -0.30, ""},
        {"a sign typed", true, -0.30, "-0.10", false, 0,
         "Validation conflict: Force (mN) must be a number from 0.00 to 2000.00."},
        {"below a force from a file", true, 2500, "2400.5", true, 2400.5, ""},
        {"above a force from a file", true, 2500, "2500.01", false, 0,
         "Validation conflict: Force (mN) must be a number from 0.00 to 2500.00."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_hook.refusals.clear();
        ProbedChangeReading dialog(nullptr, c.milliNewton);
        dialog.micrometer = 1200;
        dialog.force = c.openForce;
        const auto [result, stayedOpen] = dialog.TypeAndPressOk("1250", c.forceText);
        if (c.accepted)
        {
            EXPECT_EQ(wxID_OK, result);
            EXPECT_EQ(1250, dialog.micrometer);
            EXPECT_EQ(c.force, dialog.force);
            EXPECT_TRUE(m_hook.refusals.empty());
        }
        else
        {
            EXPECT_TRUE(stayedOpen);
            EXPECT_EQ(std::vector<std::string>{c.refusal}, m_hook.refusals);
            EXPECT_EQ(1200, dialog.micrometer);
            EXPECT_EQ(c.openForce, dialog.force);
        }
    }
}

// Cancel after valid edits: the caller's values stay exactly as written.
TEST_F(ChangeReadingTest, CancelKeepsTheCallersValues)
{
    ProbedChangeReading dialog(nullptr, true);
    dialog.micrometer = 4321;
    dialog.force = 0.07;
    const int result = dialog.ShowModalWhile([&] {
        dialog.MicrometerField()->ChangeValue("10");
        dialog.ForceField()->ChangeValue("20");
        dialog.Click(wxID_CANCEL);
    });
    EXPECT_EQ(wxID_CANCEL, result);
    EXPECT_EQ(4321, dialog.micrometer);
    EXPECT_EQ(0.07, dialog.force);
}
} // namespace
