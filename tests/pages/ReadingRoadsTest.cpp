// The roads by which a chamber page gets its points: the checks before a reading, the hand entry,
// the countdown and the immediate reading against a simulated instrument (through the real
// polling loop), the test-readings replay, and the grid's change and delete.
#include "PageFixture.h"

#include "HidSimulator.h"
#include "TimerDialog.h"
#include "instrument/Device.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/sstream.h>
#include <wx/textctrl.h>
#include <wx/xml/xml.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <string>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

const wxString kSoundFile = "/usr/share/sounds/alarm10.oga";

// Settings of the chamber that matter to the roads.
void SetRoad(QelNormTab* page, int delaySeconds, int averagingSeconds, bool sound)
{
    Configuration& settings = page->GetConfiguration();
    settings.delayTime = delaySeconds;
    settings.onlineAverageTime = averagingSeconds;
    settings.playSound = sound;
    settings.soundFileName = kSoundFile.ToStdWstring();
}

void SendMenu(QelNormTab* page, int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    page->GetEventHandler()->ProcessEvent(event);
}

void PressDialogButton(wxDialog* dialog, int id)
{
    wxWindow* button = dialog->FindWindow(id);
    ASSERT_NE(button, nullptr);
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

using ReadingRoads = PageFixture;

// The fifteenth reading is still accepted; a sixteenth is refused with the limit message, which
// names the limit.
TEST_F(ReadingRoads, FifteenReadingsAtMost)
{
    for (int held : {14, 15})
    {
        SCOPED_TRACE(held);
        MakePage();
        std::vector<std::pair<double, double>> readings;
        for (int i = 1; i <= held; ++i)
            readings.emplace_back(1000 + 10 * i, 5 + i);
        AddPoints(1000, 5, readings);
        Field()->ChangeValue("2000");

        if (held == 14)
        {
            ReadingEntry entry;
            entry.micrometer = 2000;
            entry.force = 30;
            wxTEST_DIALOG(PressAddPoint(), ExpectReadingEntry(entry));
            EXPECT_EQ(m_page->GetCalculation()->m_Readings.size(), 15u);
        }
        else
        {
            MessageSeen seen;
            wxTEST_DIALOG(PressAddPoint(), ExpectMessage(wxOK, &seen));
            EXPECT_EQ(seen.message, wxString::FromUTF8("Normalization unsuccessful \u2013 Repeat with increment in "
                                                       "each stretch \u2013 Maximum 15 stretches to reach Target "
                                                       "Pressure"));
            EXPECT_EQ(seen.caption, "Normalization unsuccessful");
            EXPECT_TRUE(seen.style & wxICON_ERROR);
            EXPECT_EQ(m_page->GetCalculation()->m_Readings.size(), 15u);
        }
        m_frame->Destroy();
        m_frame = nullptr;
        Pump([] { return false; }, 20);
    }
}

// Micrometers outside (0, 99999] are refused, also for the zero point; a text the field's
// validator cannot take must not fall back to the micrometer of the previous point.
TEST_F(ReadingRoads, MicrometerOutOfBoundsIsRefused)
{
    MakePage();
    for (const char* text : {"", "0", "123456"})
    {
        SCOPED_TRACE(text);
        Field()->ChangeValue(text);
        MessageSeen seen;
        wxTEST_DIALOG(PressAddPoint(), ExpectMessage(wxOK, &seen));
        EXPECT_EQ(seen.message, "Reading is out of bounds");
        EXPECT_FALSE(m_page->GetCalculation()->HasZeroPoint());
        EXPECT_FALSE(m_page->IsModified());
    }

    // The largest value is accepted: the hand entry opens (and is cancelled here).
    Field()->ChangeValue("99999");
    ReadingEntry entry;
    entry.answer = wxID_CANCEL;
    wxTEST_DIALOG(PressAddPoint(), ExpectReadingEntry(entry));
    EXPECT_EQ(entry.shownMicrometer, 99999);
    EXPECT_FALSE(m_page->GetCalculation()->HasZeroPoint());
}

// Offline the force is typed in: the dialog says which point it adds, starts from the field's
// micrometer with an empty force, and a force typed in grams is kept in mN.
TEST_F(ReadingRoads, HandEntryOffline)
{
    MakePage();
    m_page->SetForceUnit(2);
    Field()->ChangeValue("1000");
    ReadingEntry first;
    first.micrometer = 1000;
    first.force = 1.00;
    wxTEST_DIALOG(PressAddPoint(), ExpectReadingEntry(first));
    EXPECT_EQ(first.title, "Add initial reading");
    EXPECT_EQ(first.shownMicrometer, 1000);
    EXPECT_EQ(first.shownForce, 0);
    EXPECT_EQ(m_page->GetCalculation()->m_X0, 1000);
    EXPECT_EQ(m_page->GetCalculation()->m_F0, 9.80665);
    EXPECT_EQ(Cell(0, 2), "1.00");
    EXPECT_EQ(Field()->GetValue(), "");
    EXPECT_TRUE(m_page->IsModified());

    Field()->ChangeValue("1100");
    ReadingEntry second;
    second.micrometer = 1100;
    second.force = 2.5;
    wxTEST_DIALOG(PressAddPoint(), ExpectReadingEntry(second));
    EXPECT_EQ(second.title, "Add reading");
    ASSERT_EQ(m_page->GetCalculation()->m_Readings.size(), 1u);
    EXPECT_DOUBLE_EQ(m_page->GetCalculation()->m_Readings[0].force, 2.5 * 9.80665);

    // Cancelled: nothing changes.
    Field()->ChangeValue("1200");
    ReadingEntry cancelled;
    cancelled.answer = wxID_CANCEL;
    wxTEST_DIALOG(PressAddPoint(), ExpectReadingEntry(cancelled));
    EXPECT_EQ(m_page->GetCalculation()->m_Readings.size(), 1u);
    EXPECT_EQ(Field()->GetValue(), "1200");
}

// The context menu offers what the selected row allows.
TEST_F(ReadingRoads, PointMenuFollowsTheSelection)
{
    MakePage();
    AddPoints(1000, 5, {{1100, 6}, {1200, 7}});
    struct Case
    {
        int row;
        bool change;
        bool remove;
    };
    for (const Case& c : {Case{0, true, false}, Case{2, true, true}, Case{3, false, false}})
    {
        SCOPED_TRACE(c.row);
        Grid()->SelectRow(c.row);
        wxMenu menu;
        m_page->FillPointMenu(menu);
        EXPECT_EQ(menu.FindItem(ID_CHANGE_POINT) != nullptr, c.change);
        EXPECT_EQ(menu.FindItem(ID_DELETE_POINT) != nullptr, c.remove);
    }
    Grid()->ClearSelection();
    wxMenu none;
    m_page->FillPointMenu(none);
    EXPECT_EQ(none.GetMenuItemCount(), 0u);
}

// Changing row 0 moves the zero point (IC0 stays); deleting it is refused; deleting reading 3
// takes out exactly that one and shifts the later rows up; "No" keeps everything.
TEST_F(ReadingRoads, ChangeAndDeletePoints)
{
    MakePage();
    AddPoints(1000, 5, {{1100, 6}, {1200, 7}, {1300, 8}, {1400, 9}});
    m_page->SetModified(false);

    Grid()->SelectRow(0);
    ReadingEntry change;
    change.micrometer = 990;
    change.force = 4.5;
    wxTEST_DIALOG(SendMenu(m_page, ID_CHANGE_POINT), ExpectReadingEntry(change));
    EXPECT_EQ(change.shownMicrometer, 1000);
    EXPECT_EQ(change.shownForce, 5);
    EXPECT_EQ(m_page->GetCalculation()->m_X0, 990);
    EXPECT_EQ(m_page->GetCalculation()->m_F0, 4.5);
    EXPECT_EQ(Cell(0, 1), "205.66");
    EXPECT_TRUE(m_page->IsModified());

    MessageSeen refused;
    wxTEST_DIALOG(SendMenu(m_page, ID_DELETE_POINT), ExpectMessage(wxOK, &refused));
    EXPECT_EQ(refused.message, "Initial reading cannot be removed");
    EXPECT_EQ(m_page->GetCalculation()->m_Readings.size(), 4u);

    Grid()->SelectRow(3);
    m_page->SetModified(false);
    MessageSeen question;
    wxTEST_DIALOG(SendMenu(m_page, ID_DELETE_POINT), ExpectMessage(wxNO, &question));
    EXPECT_EQ(question.message, "Delete reading ?");
    EXPECT_EQ(question.caption, "Chamber 1");
    EXPECT_TRUE(question.hasParent);
    EXPECT_EQ(m_page->GetCalculation()->m_Readings.size(), 4u);
    EXPECT_FALSE(m_page->IsModified());

    wxTEST_DIALOG(SendMenu(m_page, ID_DELETE_POINT), ExpectMessage(wxYES));
    ASSERT_EQ(m_page->GetCalculation()->m_Readings.size(), 3u);
    EXPECT_EQ(m_page->GetCalculation()->m_Readings[2].micrometer, 1400);
    EXPECT_EQ(Cell(3, 0), "1400");
    EXPECT_EQ(Cell(4, 0), "");
    EXPECT_TRUE(Grid()->GetSelectedRows().empty());
    EXPECT_TRUE(m_page->IsModified());
}

// A Vorn on the polling loop. Channel 0 sends 10, 11, 9, 10, 12 (mean 10.4); channel 1 sends
// 20, 20, 20, 20, 25.
class InstrumentRoads : public PageFixture
{
protected:
    void SetUp() override
    {
        PageFixture::SetUp();
        static const hidsim::DeviceId vorn = hidsim::Attach(hidsim::Family::Vorn);
        m_vorn = vorn;
        hidsim::Reattach(m_vorn);
        hidsim::SetVornSamples(m_vorn, 0, 10.0f, {1, -1, 0, 2});
        hidsim::SetVornSamples(m_vorn, 1, 20.0f, {0, 0, 0, 5});
        ASSERT_TRUE(WaitForForces(15000)) << "the simulated instrument never sent forces";
    }

    // Whether a forces update arrives within the time.
    static bool WaitForForces(int timeoutMs)
    {
        auto seen = std::make_shared<std::atomic<int>>(0);
        auto probe = std::make_shared<Qel::PublishSubscribe::FunctionSubscriber<DeviceUpdate>>(
            [seen](const DeviceUpdate& update) {
                if (update.type == DeviceUpdateType::Forces)
                    ++*seen;
            });
        Device::Instance()->GetPublisher().Subscribe(probe);
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (*seen < 2 && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return *seen >= 2;
    }

    // An online page whose field shows the micrometer.
    QelNormTab* OnlinePage(int chamber, const char* micrometer)
    {
        MakePage(chamber);
        m_online(true);
        Field()->ChangeValue(micrometer);
        return m_page;
    }

    // "Add Point" on an online page of chamber 1 whose road is a countdown with the alarm; the codes
    // the dialog sends from then on go to codes.
    TimerDialog* StartCountdown(int delaySeconds, int averagingSeconds, std::vector<int>& codes)
    {
        SetRoad(OnlinePage(1, "1000"), delaySeconds, averagingSeconds, true);
        PressAddPoint();
        TimerDialog* dialog = Countdown();
        if (dialog)
            dialog->m_signal.connect([&codes](int code, int) { codes.push_back(code); });
        UpdateUI();
        return dialog;
    }

    bool PageEnabled() const
    {
        for (int id : {int(ID_MICROMETER), int(ID_ADD_POINT), int(ID_READINGS_GRID), int(ID_GRAPH), 506})
        {
            wxWindow* window = m_page->FindWindow(id);
            if (!window || !window->IsEnabled())
                return false;
        }
        return true;
    }

    hidsim::DeviceId m_vorn = 0;
};

// The countdown disables the page, ticks, and at its end adds the mean of the samples collected
// in the averaging window, with the alarm; then everything is enabled again.
TEST_F(InstrumentRoads, CountdownAddsTheAverage)
{
    std::vector<int> codes;
    ASSERT_NE(StartCountdown(2, 2, codes), nullptr);
    EXPECT_FALSE(PageEnabled());
    EXPECT_FALSE(AddPointButton()->IsEnabled());
    EXPECT_FALSE(m_page->CanStartReading());

    ASSERT_TRUE(Pump([&] { return m_page->GetCalculation()->HasZeroPoint(); }, 5000));
    EXPECT_EQ(codes, (std::vector<int>{1, wxID_OK}));
    EXPECT_FLOAT_EQ(static_cast<float>(m_page->GetCalculation()->m_F0), 10.4f);
    EXPECT_EQ(m_page->GetCalculation()->m_X0, 1000);
    EXPECT_EQ(m_sounds, std::vector<wxString>{kSoundFile});
    EXPECT_TRUE(m_page->IsModified());
    EXPECT_EQ(Field()->GetValue(), "");
    Pump([] { return false; }, 50);
    EXPECT_EQ(Countdown(), nullptr);
    UpdateUI();
    EXPECT_TRUE(PageEnabled());
}

// Cancel adds nothing and gives the page back.
TEST_F(InstrumentRoads, CancelledCountdownAddsNothing)
{
    SetRoad(OnlinePage(1, "1000"), 30, 2, true);
    PressAddPoint();
    ASSERT_NE(Countdown(), nullptr);
    EXPECT_FALSE(PageEnabled());
    PressDialogButton(Countdown(), 1003);
    Pump([&] { return Countdown() == nullptr; }, 2000);
    EXPECT_EQ(Countdown(), nullptr);
    UpdateUI();
    EXPECT_TRUE(PageEnabled());
    EXPECT_FALSE(m_page->GetCalculation()->HasZeroPoint());
    EXPECT_FALSE(m_page->IsModified());
    EXPECT_TRUE(m_sounds.empty());
    EXPECT_EQ(Field()->GetValue(), "1000");
}

// A delay of 900 s in a hand-edited settings file must not trip the countdown's assertion at every
// Add Point (a dialog in the shipped program): the page loads it as 600, so the countdown opens
// with the delay the settings panel shows.
TEST_F(InstrumentRoads, DelayBeyondTheRangeInTheSettingsFileCountsDownTheLongestDelay)
{
    WriteSettingsFile("01 Settings.ini", "delayTime=900\nonlineAverageTime=2\n");
    OnlinePage(1, "1000");
    EXPECT_EQ(m_page->GetConfiguration().delayTime, 600);
    PressAddPoint(); // any assertion here fails the test
    ASSERT_NE(Countdown(), nullptr);
    auto* gauge = dynamic_cast<wxGauge*>(Countdown()->FindWindow(1001));
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->GetRange(), 600);
    PressDialogButton(Countdown(), 1003);
    Pump([&] { return Countdown() == nullptr; }, 2000);
    EXPECT_FALSE(m_page->GetCalculation()->HasZeroPoint());
}

// "Read Force" before the averaging window has anything falls back to the immediate reading,
// and a reading asked for early rings no alarm.
TEST_F(InstrumentRoads, EarlyReadForceTakesTheNextUpdateSilently)
{
    SetRoad(OnlinePage(1, "1000"), 30, 1, true);
    PressAddPoint();
    ASSERT_NE(Countdown(), nullptr);
    PressDialogButton(Countdown(), 1002);
    ASSERT_TRUE(Pump([&] { return m_page->GetCalculation()->HasZeroPoint(); }, 3000));
    EXPECT_EQ(m_page->GetCalculation()->m_F0, 12.0);
    EXPECT_TRUE(m_sounds.empty());
    Pump([&] { return m_page->CanStartReading(); }, 1000);
    UpdateUI();
    EXPECT_TRUE(PageEnabled());
}

// A running countdown travels with its page: hidden while another chamber is selected, shown
// again on return; other chambers' signals leave it alone.
TEST_F(InstrumentRoads, CountdownHidesWithItsPage)
{
    SetRoad(OnlinePage(1, "1000"), 30, 2, false);
    PressAddPoint();
    TimerDialog* dialog = Countdown();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsShown());
    m_tab(2, true);
    m_tab(1, false);
    EXPECT_FALSE(dialog->IsShown());
    m_tab(2, false);
    EXPECT_FALSE(dialog->IsShown());
    m_tab(1, true);
    EXPECT_TRUE(dialog->IsShown());
    UpdateUI();
    EXPECT_FALSE(PageEnabled()) << "showing it again must not give the page back";
    PressDialogButton(dialog, 1003);
    Pump([&] { return Countdown() == nullptr; }, 2000);
}

// Without a delay the point takes the last sample of the chamber's own channel from the next
// update, with the alarm.
TEST_F(InstrumentRoads, ImmediateReadingTakesTheLastSampleOfItsChannel)
{
    SetRoad(OnlinePage(2, "1500"), 0, 2, true);
    PressAddPoint();
    ASSERT_TRUE(Pump([&] { return m_page->GetCalculation()->HasZeroPoint(); }, 3000));
    EXPECT_EQ(m_page->GetCalculation()->m_F0, 25.0);
    EXPECT_EQ(m_page->GetCalculation()->m_X0, 1500);
    EXPECT_EQ(m_sounds, std::vector<wxString>{kSoundFile});
}

// One press, one reading: a second press (or Enter) while the first waits starts no reading of its
// own, and the point keeps the micrometer of the press. The field stays open meanwhile (one
// disabled under the keyboard would lose it), and a new value put there and entered waits for its
// own reading after the first; entered again, it is not taken twice.
TEST_F(InstrumentRoads, PressWhileReadingQueuesOnlyANewValue)
{
    SetRoad(OnlinePage(1, "1500"), 0, 2, false);
    m_page->SetInitialReading(1000, 5);
    PressAddPoint();
    EXPECT_FALSE(m_page->CanStartReading());
    PressAddPoint();
    EXPECT_EQ(m_page->QueuedReadings(), 0u) << "the value being read was entered again";
    UpdateUI();
    EXPECT_FALSE(AddPointButton()->IsEnabled());
    EXPECT_TRUE(Field()->IsEnabled());
    Field()->ChangeValue("1600");
    wxCommandEvent enter(wxEVT_TEXT_ENTER, ID_MICROMETER);
    Field()->GetEventHandler()->ProcessEvent(enter);
    EXPECT_EQ(m_page->QueuedReadings(), 1u);
    PressAddPoint();
    Field()->GetEventHandler()->ProcessEvent(enter);
    EXPECT_EQ(m_page->QueuedReadings(), 1u) << "the queued value was entered again";

    ASSERT_TRUE(Pump([&] { return m_page->GetCalculation()->m_Readings.size() == 2 && m_page->CanStartReading(); },
                     3000));
    Pump([] { return false; }, 300);
    ASSERT_EQ(m_page->GetCalculation()->m_Readings.size(), 2u);
    EXPECT_EQ(m_page->GetCalculation()->m_Readings[0].micrometer, 1500);
    EXPECT_EQ(m_page->GetCalculation()->m_Readings[1].micrometer, 1600);
    EXPECT_EQ(Field()->GetValue(), "");
    UpdateUI();
    EXPECT_TRUE(AddPointButton()->IsEnabled());
}

// Each measured point takes the prepared force in place of the instrument's, and the field then
// shows the next prepared micrometer (empty after the last).
TEST_F(InstrumentRoads, TestReadingsReplaceMeasuredForces)
{
    WriteSettingsFile("01 ReadingsTest.txt", "1000;3.5\n1100;4.25\n");
    MakePage(1);
    m_online(true);
    SetRoad(m_page, 0, 2, false);
    EXPECT_EQ(Field()->GetValue(), "1000");

    PressAddPoint();
    ASSERT_TRUE(Pump([&] { return m_page->GetCalculation()->HasZeroPoint(); }, 3000));
    EXPECT_EQ(m_page->GetCalculation()->m_X0, 1000);
    EXPECT_EQ(m_page->GetCalculation()->m_F0, 3.5);
    EXPECT_EQ(Field()->GetValue(), "1100");

    ASSERT_TRUE(Pump([&] { return m_page->CanStartReading(); }, 1000));
    PressAddPoint();
    ASSERT_TRUE(Pump([&] { return m_page->GetCalculation()->m_Readings.size() == 1; }, 3000));
    EXPECT_EQ(m_page->GetCalculation()->m_Readings[0].micrometer, 1100);
    EXPECT_EQ(m_page->GetCalculation()->m_Readings[0].force, 4.25);
    EXPECT_EQ(Field()->GetValue(), "");
}

// A page closed while its reading waits must not be touched by the reading's completion.
TEST_F(InstrumentRoads, PageClosedWhileReading)
{
    SetRoad(OnlinePage(1, "1500"), 0, 2, true);
    PressAddPoint();
    delete m_frame;
    m_frame = nullptr;
    Pump([] { return false; }, 500);
    EXPECT_TRUE(m_sounds.empty());
}

// An instrument that sends nothing: after 5 s the attempt ends without a point and without a
// message, and the page takes readings again.
TEST_F(InstrumentRoads, SilentInstrumentGivesUpQuietly)
{
    SetRoad(OnlinePage(1, "1500"), 0, 2, true);
    hidsim::Detach(m_vorn);
    Pump([] { return false; }, 300); // the update in flight, if any, goes by
    const auto start = Clock::now();
    PressAddPoint();
    EXPECT_FALSE(Pump([&] { return m_page->CanStartReading(); }, 4500));
    ASSERT_TRUE(Pump([&] { return m_page->CanStartReading(); }, 2000));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(QelNormTab::ImmediateReadingTimeoutMs));
    EXPECT_FALSE(m_page->GetCalculation()->HasZeroPoint());
    EXPECT_FALSE(m_page->IsModified());
    EXPECT_TRUE(m_sounds.empty());
    hidsim::Reattach(m_vorn);
}

// A garbled reply that decodes to NaN or infinity was stored as a point: an empty cell in the
// grid, "nan" or "inf" in the saved file, 0.00 after Open. Through the immediate reading and
// through a countdown whose every sample is garbled (which then reads at once) the attempt ends
// as when nothing arrives: no point, nothing modified, no alarm, the field as it was; a good
// reply afterwards is taken.
TEST_F(InstrumentRoads, GarbledForceAddsNoPoint)
{
    SetRoad(OnlinePage(1, "1500"), 0, 1, true);
    const struct
    {
        const char* name;
        float force;
    } values[] = {
        {"NaN", std::numeric_limits<float>::quiet_NaN()},
        {"infinity", std::numeric_limits<float>::infinity()},
        {"minus infinity", -std::numeric_limits<float>::infinity()},
    };
    for (const auto& value : values)
    {
        hidsim::SetVornSamples(m_vorn, 0, value.force, {0, 0, 0, 0});
        ASSERT_TRUE(WaitForForces(3000));
        for (int delay : {0, 1})
        {
            SCOPED_TRACE(std::string(value.name) + (delay ? ", countdown" : ", immediate"));
            m_page->GetConfiguration().delayTime = delay;
            PressAddPoint();
            EXPECT_FALSE(m_page->CanStartReading());
            ASSERT_TRUE(Pump([&] { return m_page->CanStartReading() && !Countdown(); }, 4000))
                << "the attempt must end at once, not wait for a good value";
            EXPECT_FALSE(m_page->GetCalculation()->HasZeroPoint());
            EXPECT_EQ(Cell(0, 2), "");
            EXPECT_FALSE(m_page->IsModified());
            EXPECT_TRUE(m_sounds.empty());
            EXPECT_EQ(Field()->GetValue(), "1500");
        }
    }

    hidsim::SetVornSamples(m_vorn, 0, 10.0f, {1, -1, 0, 2});
    ASSERT_TRUE(WaitForForces(3000));
    m_page->GetConfiguration().delayTime = 0;
    PressAddPoint();
    ASSERT_TRUE(Pump([&] { return m_page->GetCalculation()->HasZeroPoint(); }, 3000));
    EXPECT_EQ(m_page->GetCalculation()->m_F0, 12.0);
}

// A chamber element with a zero point and two readings, as File > Open hands it to a page.
wxXmlDocument LoadedChamber()
{
    wxXmlDocument document;
    wxStringInputStream in("<Chamber Chamber=\"1\"><Settings><EyePiece>2.00</EyePiece></Settings><Readings>"
                           "<Reading><Micrometer>2000</Micrometer><Force>1.00</Force></Reading>"
                           "<Reading><Micrometer>2100</Micrometer><Force>3.00</Force></Reading>"
                           "<Reading><Micrometer>2200</Micrometer><Force>7.00</Force></Reading>"
                           "</Readings></Chamber>");
    document.Load(in);
    return document;
}

// How the page's data are replaced while a reading is under way.
enum class Replace
{
    New,
    Open
};

// A reading under way when File > New or File > Open replaces the page's data must not land in the
// new data (a zero point from the old run in the emptied chamber, or one more reading in the opened
// file, marked modified). Clearing or loading ends the countdown without a code and drops the
// reading's completion; the page can take a reading again at once.
class ReadingCrossesReplacement : public InstrumentRoads, public testing::WithParamInterface<Replace>
{
protected:
    void ReplaceData()
    {
        if (GetParam() == Replace::New)
        {
            m_page->ClearAllReadings();
        }
        else
        {
            wxXmlDocument document = LoadedChamber();
            m_page->LoadFromXml(document.GetRoot());
        }
    }

    // The page holds exactly what the replacement gave it.
    void ExpectOnlyTheReplacement()
    {
        const Calculation& c = *m_page->GetCalculation();
        if (GetParam() == Replace::New)
        {
            EXPECT_FALSE(c.HasZeroPoint());
            EXPECT_TRUE(c.m_Readings.empty());
            EXPECT_EQ(Cell(0, 0), "");
        }
        else
        {
            EXPECT_EQ(c.m_X0, 2000);
            EXPECT_EQ(c.m_Readings.size(), 2u);
            EXPECT_EQ(Cell(3, 0), "");
        }
        EXPECT_FALSE(m_page->IsModified());
        EXPECT_TRUE(m_sounds.empty());
    }
};

TEST_P(ReadingCrossesReplacement, Countdown)
{
    std::vector<int> codes;
    ASSERT_NE(StartCountdown(1, 1, codes), nullptr);
    ASSERT_FALSE(PageEnabled());

    ReplaceData();
    EXPECT_TRUE(m_page->CanStartReading());
    UpdateUI();
    EXPECT_TRUE(PageEnabled()) << "the countdown's end gives the page back";
    // Past the countdown's end, and past an immediate reading it could have fallen back to.
    Pump([] { return false; }, 1500);
    EXPECT_EQ(Countdown(), nullptr);
    EXPECT_TRUE(codes.empty()) << codes.front();
    ExpectOnlyTheReplacement();
}

TEST_P(ReadingCrossesReplacement, ImmediateReading)
{
    SetRoad(OnlinePage(1, "1000"), 0, 2, true);
    PressAddPoint();
    ASSERT_FALSE(m_page->CanStartReading());

    ReplaceData();
    EXPECT_TRUE(m_page->CanStartReading());
    Pump([] { return false; }, 500); // the instrument's next update has long come
    ExpectOnlyTheReplacement();

    // The next reading is taken as usual (New has brought back the settings file's delay).
    SetRoad(m_page, 0, 2, false);
    Field()->ChangeValue("2300");
    PressAddPoint();
    const size_t readings = m_page->GetCalculation()->m_Readings.size();
    ASSERT_TRUE(Pump([&] { return m_page->CanStartReading(); }, 3000));
    if (GetParam() == Replace::New)
        EXPECT_EQ(m_page->GetCalculation()->m_X0, 2300);
    else
        EXPECT_EQ(m_page->GetCalculation()->m_Readings.size(), readings + 1);
}

INSTANTIATE_TEST_SUITE_P(NewAndOpen, ReadingCrossesReplacement, testing::Values(Replace::New, Replace::Open),
                         [](const testing::TestParamInfo<Replace>& info) {
                             return info.param == Replace::New ? "New" : "Open";
                         });
} // namespace
