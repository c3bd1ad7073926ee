// A chamber page on the main window driven by the keys alone, with the real keys and the simulated
// instrument (also run under a window manager, which gives a new window the keyboard): Return
// pressed again while a countdown runs, values typed while the instrument is read at once, and Tab
// and Shift+Tab through the readings grid.
#include "HidSimulator.h"
#include "SettingsDlg.h"
#include "ShellFixture.h"
#include "TimerDialog.h"
#include "instrument/Device.h"

#include <wx/button.h>
#include <wx/grid.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace
{
testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new ShellEnvironment);

// An instrument that answers late: while closed, every update the instrument publishes waits
// before it reaches the subscribers that came after this one (the readings of the page), at most
// the given time.
class SlowInstrument
{
public:
    explicit SlowInstrument(std::chrono::milliseconds longest) : m_longest(longest)
    {
        m_subscriber = std::make_shared<Qel::PublishSubscribe::FunctionSubscriber<DeviceUpdate>>(
            [this](const DeviceUpdate&) {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait_for(lock, m_longest, [this] { return m_open; });
            });
        Device::Instance()->GetPublisher().Subscribe(m_subscriber);
    }
    ~SlowInstrument() { Open(); }

    void Close() { Set(false); }
    void Open() { Set(true); }

private:
    void Set(bool open)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = open;
        }
        m_changed.notify_all();
    }

    std::chrono::milliseconds m_longest;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = true;
    std::shared_ptr<Qel::PublishSubscribe::FunctionSubscriber<DeviceUpdate>> m_subscriber;
};

wxString FocusName()
{
    wxWindow* focus = wxWindow::FindFocus();
    if (!focus)
        return "nothing";
    return wxString::Format("%s id %d", focus->GetClassInfo()->GetClassName(), focus->GetId());
}

// Chamber 1 with a Zelk that reports 2.5 mN on every channel, its micrometer field taken by a click.
class PageKeys : public ZelkFrameTest
{
protected:
    PageKeys() : ZelkFrameTest(2.5f) {}

    void SetUp() override
    {
        ZelkFrameTest::SetUp();
        page = Page(0);
        field = wxDynamicCast(page->FindWindow(ID_MICROMETER), wxTextCtrl);
        ASSERT_TRUE(field);
    }

    // A page without points, delay and averaging as given, its empty field clicked into.
    void StartOver(int delay)
    {
        ClearPage();
        page->GetConfiguration().delayTime = delay;
        page->GetConfiguration().onlineAverageTime = 1;
        field->ChangeValue("");
        ASSERT_TRUE(PumpUntil([&] { return field->IsEnabled() && field->IsShownOnScreen(); }, 2000));
        input.MouseMove(field->GetScreenRect().GetPosition() + wxPoint(10, field->GetSize().y / 2));
        input.MouseClick();
        ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == field; }, 3000)) << "the click gave no focus";
    }

    // Types the text with a pause after each character (none: as fast as the keys go).
    void Type(const char* text, int pauseMs)
    {
        for (const char* c = text; *c; ++c)
        {
            input.Char(*c);
            if (pauseMs > 0)
                PumpUntil([] { return false; }, pauseMs);
        }
    }

    bool Idle() const { return page->CanStartReading(); }

    QelNormTab* page = nullptr;
    wxTextCtrl* field = nullptr;
    wxUIActionSimulator input;
};

// A second Return right after the one that started a countdown (a double press, a bouncing key),
// or a blank, must not take the reading before the delay: the countdown runs on, no point is taken early, no
// second reading starts; the point comes at the end of the delay, and the keyboard is back in the
// micrometer field afterwards.
TEST_F(PageKeys, ReturnDuringACountdownTakesNoReading)
{
    const int delay = 4;
    StartOver(delay);
    Type("500", 0);
    input.Char(WXK_RETURN);
    const auto pressed = std::chrono::steady_clock::now();
    ASSERT_TRUE(PumpUntil([] { return OpenCountdown() && OpenCountdown()->IsShownOnScreen(); }, 3000))
        << "no countdown";
    PumpUntil([&] { return std::chrono::steady_clock::now() - pressed >= std::chrono::milliseconds(500); }, 1000);
    const wxString focusThen = FocusName();
    input.Char(WXK_RETURN);
    input.Char(' ');
    PumpUntil([] { return false; }, 500);

    EXPECT_TRUE(OpenCountdown()) << "the countdown ended at once; the focus was on " << focusThen;
    EXPECT_FALSE(page->GetCalculation()->HasZeroPoint()) << "a point was taken before the delay";
    const auto since = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pressed).count();
    };
    EXPECT_LT(since(), (delay - 1) * 1000) << "the second Return came too late to tell";

    ASSERT_TRUE(PumpUntil([&] { return page->GetCalculation()->HasZeroPoint() && Idle(); }, (delay + 4) * 1000))
        << "the countdown measured nothing";
    EXPECT_GE(since(), delay * 1000) << "the point came before the delay";
    EXPECT_EQ(page->GetCalculation()->m_X0, 500);
    EXPECT_EQ(page->GetCalculation()->m_F0, 2.5);
    EXPECT_TRUE(page->GetCalculation()->m_Readings.empty());
    EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == field; }, 2000))
        << "the keyboard is not back in the field but on " << FocusName();
    PumpUntil([] { return false; }, 500);
    EXPECT_TRUE(Idle()) << "another reading started";
    EXPECT_TRUE(page->GetCalculation()->m_Readings.empty());
}

// Read Force stays within the keyboard's reach for a user who goes to it on purpose: Tab takes the
// keyboard to it, and Return then takes the reading at once.
TEST_F(PageKeys, TabReachesReadForceInACountdown)
{
    StartOver(30);
    Type("500", 0);
    input.Char(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([] { return OpenCountdown() && OpenCountdown()->IsShownOnScreen(); }, 3000))
        << "no countdown";
    PumpUntil([] { return false; }, 500);
    input.Char(WXK_RETURN);
    PumpUntil([] { return false; }, 300);
    ASSERT_TRUE(OpenCountdown());
    wxWindow* readForce = OpenCountdown()->FindWindow(1002);
    ASSERT_TRUE(readForce);
    input.Char(WXK_TAB);
    EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == readForce; }, 2000))
        << "Tab went to " << FocusName();
    input.Char(WXK_RETURN);
    EXPECT_TRUE(PumpUntil([&] { return page->GetCalculation()->HasZeroPoint() && Idle(); }, 4000))
        << "Return on Read Force took no reading";
    EXPECT_EQ(page->GetCalculation()->m_X0, 500);
    EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == field; }, 2000))
        << "the keyboard is not back in the field but on " << FocusName();
}

// How the next value is typed while the instrument is read at once.
struct TypedDuringReading
{
    const char* what;
    const char* next; // the value typed after the first one, 1100, has been entered
    int pauseMs;      // after each character of the next value
    int typedBefore;  // characters of the next value typed before the instrument answers
};

const TypedDuringReading kTypedDuringReading[] = {
    {"fast, all of it before the answer", "1200", 0, 4},
    {"slowly, the answer coming in the middle", "1200", 250, 2},
    {"the same value typed again", "1100", 0, 4},
};

// While the instrument is read at once, the value entered stays in the field, selected: the keys of
// the next value replace it rather than being appended to it ("11001"), whether the reading ends
// before, while or after they are typed, also when they make the same number again, and the next
// Return takes that value.
TEST_F(PageKeys, KeysDuringAnImmediateReadingStartTheNextValue)
{
    SlowInstrument instrument(std::chrono::seconds(4));
    for (const TypedDuringReading& c : kTypedDuringReading)
    {
        SCOPED_TRACE(c.what);
        StartOver(0);
        Type("1100", c.pauseMs);
        ASSERT_TRUE(PumpUntil([&] { return field->GetValue() == "1100"; }, 3000));
        instrument.Close();
        input.Char(WXK_RETURN);
        ASSERT_TRUE(PumpUntil([&] { return !Idle(); }, 2000)) << "no reading started";
        Type(std::string(c.next, c.typedBefore).c_str(), c.pauseMs);
        PumpUntil([] { return false; }, 100);
        EXPECT_FALSE(Idle()) << "the instrument answered early";
        instrument.Open();
        ASSERT_TRUE(PumpUntil([&] { return page->GetCalculation()->HasZeroPoint() && Idle(); }, 3000))
            << "no point measured";
        Type(c.next + c.typedBefore, c.pauseMs);
        ASSERT_TRUE(PumpUntil([&] { return field->GetValue() == c.next; }, 3000))
            << "the field shows \"" << field->GetValue() << "\"";
        EXPECT_EQ(page->GetCalculation()->m_X0, 1100);

        input.Char(WXK_RETURN);
        EXPECT_TRUE(PumpUntil([&] { return page->GetCalculation()->m_Readings.size() == 1 && Idle(); }, 3000))
            << "no second point";
        if (page->GetCalculation()->m_Readings.size() == 1)
        {
            EXPECT_EQ(page->GetCalculation()->m_Readings[0].micrometer, wxAtof(c.next));
        }
        EXPECT_EQ(wxWindow::FindFocus(), field) << "the keyboard is on " << FocusName();
    }
}

// A value entered stays in the field, selected, while the instrument is read: when no force comes,
// Return enters it again, and a key typed afterwards replaces it.
TEST_F(PageKeys, AValueTheInstrumentGaveNothingForIsEnteredAgain)
{
    SlowInstrument instrument(std::chrono::milliseconds(QelNormTab::ImmediateReadingTimeoutMs + 1500));
    StartOver(0);
    Type("1100", 0);
    ASSERT_TRUE(PumpUntil([&] { return field->GetValue() == "1100"; }, 3000));
    instrument.Close();
    input.Char(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return !Idle(); }, 2000)) << "no reading started";
    ASSERT_TRUE(PumpUntil([&] { return Idle(); }, QelNormTab::ImmediateReadingTimeoutMs + 3000));
    instrument.Open();
    EXPECT_FALSE(page->GetCalculation()->HasZeroPoint());
    EXPECT_EQ(field->GetValue(), "1100");
    EXPECT_EQ(wxWindow::FindFocus(), field) << "the keyboard is on " << FocusName();

    input.Char(WXK_RETURN);
    EXPECT_TRUE(PumpUntil([&] { return page->GetCalculation()->HasZeroPoint() && Idle(); }, 3000));
    EXPECT_EQ(page->GetCalculation()->m_X0, 1100);
}

// Tab and Shift+Tab in the readings grid move to the next and previous control of the page, as
// everywhere else, rather than between its cells; the arrow keys move the grid's cursor.
TEST_F(PageKeys, TabLeavesTheGrid)
{
    StartOver(0);
    auto* grid = wxDynamicCast(page->FindWindow(ID_READINGS_GRID), wxGrid);
    wxWindow* button = page->FindWindow(ID_ADD_POINT);
    wxWindow* settings = page->FindWindow(SettingsPanel::ID_PANEL);
    ASSERT_TRUE(grid && button && settings);
    const auto inGrid = [&] {
        for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
        {
            if (w == grid)
                return true;
        }
        return false;
    };
    const auto press = [&](int key, int modifiers) {
        input.Char(key, modifiers);
        PumpUntil([] { return false; }, 150);
    };

    press(WXK_TAB, wxMOD_NONE);
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == button; }, 2000)) << FocusName();
    press(WXK_TAB, wxMOD_NONE);
    ASSERT_TRUE(PumpUntil(inGrid, 2000)) << "Tab from Add Point went to " << FocusName();
    const int row = grid->GetGridCursorRow();
    press(WXK_DOWN, wxMOD_NONE);
    EXPECT_EQ(grid->GetGridCursorRow(), row + 1) << "the arrow key did not move the cursor";
    EXPECT_TRUE(inGrid());

    press(WXK_TAB, wxMOD_NONE);
    EXPECT_TRUE(PumpUntil([&] { return !inGrid(); }, 2000)) << "Tab did not leave the grid";
    // The next control is the settings panel's first, the Description.
    auto* description = wxDynamicCast(wxWindow::FindFocus(), wxTextCtrl);
    EXPECT_TRUE(description && description->IsMultiLine() && settings->IsDescendant(description))
        << "Tab from the grid went to " << FocusName();

    press(WXK_TAB, wxMOD_SHIFT);
    EXPECT_TRUE(PumpUntil(inGrid, 2000)) << "Shift+Tab from the settings went to " << FocusName();
    press(WXK_TAB, wxMOD_SHIFT);
    EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == button; }, 2000))
        << "Shift+Tab from the grid went to " << FocusName();
}
} // namespace
