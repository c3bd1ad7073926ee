// A normalization saved with File > Save and opened again with File > Open is the one saved: the
// same points to the last bit, so the same number of calculated readings and the same X1, and a
// second save of it writes the same file.
#include "ModalTesting.h"
#include "ShellFixture.h"

#include "instrument/ISupportedDevices.h"

#include <wx/ffile.h>

#include <utility>
#include <vector>

namespace
{
class SavedNumbersTest : public FolderFrameTest
{
protected:
    // The page's settings as the panel stores them, then its zero point and readings as the
    // reading roads add them.
    void Fill(size_t index, const std::vector<std::pair<double, double>>& points)
    {
        QelNormTab* page = Page(index);
        Configuration& settings = page->GetConfiguration();
        settings.eyePiece = 2.0;
        settings.targetPressure = 13.3;
        settings.ic = 0.9;
        settings.wireOrPinDiameter = 40.0;
        settings.Save();
        page->SetInitialReading(points.front().first, points.front().second);
        for (size_t i = 1; i < points.size(); ++i)
            page->AddReading(points[i].first, points[i].second);
    }

    void Save(const wxString& path) { wxTEST_DIALOG(Command(ID_SAVE), ExpectFile(path)); }
    void Open(const wxString& path) { wxTEST_DIALOG(Command(ID_OPEN), ExpectFile(path)); }

    // The file without its time stamp, which differs from save to save.
    static wxString WithoutTimeStamp(const wxString& path)
    {
        wxString text;
        wxFFile(path).ReadAll(&text);
        const int stamp = text.Find("DateTime=\"");
        return stamp == wxNOT_FOUND ? text : text.Left(stamp) + text.Mid(stamp + 30);
    }
};

struct Result
{
    size_t calculated;
    double x1;
    std::vector<ReadingPoint> readings;
    double x0;
    double f0;
};

Result ResultOf(const Calculation& calculation)
{
    return {calculation.m_IC.size(), calculation.m_X1, calculation.m_Readings, calculation.m_X0, calculation.m_F0};
}

// Forces are saved whole, not with two decimals. A reading of 12.404 mN at 1600 µm passes the
// target pressure and ends the calculated readings; saved as 12.40 it would fall below the target,
// and the opened file would calculate one reading more and another X1. A grams instrument's 0.205 g
// must not come back as 2.01 mN either.
TEST_F(SavedNumbersTest, OpenAfterSaveCalculatesWhatTheSessionDid)
{
    const double grams = SupportedDevices::ToMilliNewtons(0.205f);
    Fill(0, {{1000, 0.5}, {1100, 1.189}, {1200, 1.694}, {1300, 2.765}, {1400, 4.586}, {1500, 7.796}, {1600, 12.404},
             {1700, 25.466}});
    Fill(1, {{1000, 0.2}, {1100, 0.9}, {1200, grams}, {1300, 3.1}, {1400, 5.3}, {1500, 14.2}});
    Fill(2, {{1000.5, 0.1 + 0.2}, {1100.25, 1e-7 + 1}, {123456.789, 25.5}});
    ASSERT_EQ(Page(0)->GetCalculation()->m_IC.size(), 6u) << "12.404 mN at 1600 µm passes the target";
    ASSERT_EQ(Page(0)->GetCalculation()->m_Status, NormalizationStatus::Success);
    ASSERT_EQ(Page(1)->GetCalculation()->m_Status, NormalizationStatus::Success);
    std::vector<Result> session;
    for (size_t i = 0; i < 3; ++i)
        session.push_back(ResultOf(*Page(i)->GetCalculation()));

    const wxString path = PathOf("session.xml");
    Save(path);
    Command(ID_NEW);
    Open(path);
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const Result opened = ResultOf(*Page(i)->GetCalculation());
        EXPECT_EQ(opened.calculated, session[i].calculated);
        EXPECT_EQ(opened.x1, session[i].x1);
        EXPECT_EQ(opened.x0, session[i].x0);
        EXPECT_EQ(opened.f0, session[i].f0);
        ASSERT_EQ(opened.readings.size(), session[i].readings.size());
        for (size_t r = 0; r < opened.readings.size(); ++r)
        {
            EXPECT_EQ(opened.readings[r].micrometer, session[i].readings[r].micrometer) << r;
            EXPECT_EQ(opened.readings[r].force, session[i].readings[r].force) << r;
        }
    }

    const wxString again = PathOf("again.xml");
    Save(again);
    EXPECT_EQ(WithoutTimeStamp(again), WithoutTimeStamp(path));
}

} // namespace
