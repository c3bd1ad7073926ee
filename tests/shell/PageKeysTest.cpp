// A chamber page on the main window driven by the keys alone, with the real keys and the simulated
// instrument (also run under a window manager, which gives a new window the keyboard): Return
// pressed again while a countdown runs, values typed while the instrument is read at once, values
// typed as fast as a keyboard-wedge device sends them, quick clicks on Add Point, the keyboard's
// way back to the field after a countdown, Tab and Shift+Tab and the menu keys in the readings
// grid, and Escape in the About dialog.
#include "AboutDialog.h"
#include "HidSimulator.h"
#include "SettingsDlg.h"
#include "ShellFixture.h"
#include "TimerDialog.h"
#include "instrument/Device.h"

#include <wx/button.h>
#include <wx/grid.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

// The few Xlib and XTest calls the wedge's keys need, declared here: the X headers' macros (None,
// Bool, Status) collide with the toolkit's and the test framework's names.
extern "C" {
typedef struct _XDisplay Display;
Display* XOpenDisplay(const char* name);
int XCloseDisplay(Display* display);
unsigned char XKeysymToKeycode(Display* display, unsigned long keysym);
int XFlush(Display* display);
int XTestFakeKeyEvent(Display* display, unsigned int keycode, int isPress, unsigned long delay);
}

namespace
{
testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new ShellEnvironment);

// An instrument that answers late: while closed, every update the instrument publishes waits
// before it reaches the subscribers that came after this one (the readings of the page), at most
// the given time. The polling thread may still wait inside it when it goes: what it waits on is
// shared with the subscriber.
class SlowInstrument
{
public:
    explicit SlowInstrument(std::chrono::milliseconds longest) : m_gate(std::make_shared<Gate>())
    {
        m_subscriber = std::make_shared<Qel::PublishSubscribe::FunctionSubscriber<DeviceUpdate>>(
            [gate = m_gate, longest](const DeviceUpdate&) {
                std::unique_lock<std::mutex> lock(gate->mutex);
                gate->changed.wait_for(lock, longest, [&] { return gate->open; });
            });
        Device::Instance()->GetPublisher().Subscribe(m_subscriber);
    }
    ~SlowInstrument() { Open(); }

    void Close() { Set(false); }
    void Open() { Set(true); }

private:
    struct Gate
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = true;
    };

    void Set(bool open)
    {
        {
            std::lock_guard<std::mutex> lock(m_gate->mutex);
            m_gate->open = open;
        }
        m_gate->changed.notify_all();
    }

    std::shared_ptr<Gate> m_gate;
    std::shared_ptr<Qel::PublishSubscribe::FunctionSubscriber<DeviceUpdate>> m_subscriber;
};

// An instrument whose force grows by one mN with every update it sends, so that each point shows
// which update it was read from.
class RisingForce
{
public:
    explicit RisingForce(int zelk)
    {
        m_subscriber = std::make_shared<Qel::PublishSubscribe::FunctionSubscriber<DeviceUpdate>>(
            [updates = std::make_shared<std::atomic<int>>(0), zelk](const DeviceUpdate& update) {
                if (update.type != DeviceUpdateType::Forces)
                    return;
                const float next = static_cast<float>(++*updates + kFirst);
                hidsim::SetForces(zelk, {next, next, next, next});
            });
        Device::Instance()->GetPublisher().Subscribe(m_subscriber);
    }

    static constexpr int kFirst = 10;

private:
    std::shared_ptr<Qel::PublishSubscribe::FunctionSubscriber<DeviceUpdate>> m_subscriber;
};

// Every modal box shown meanwhile: its message and when it came; answered with the given id
// instead of being shown, so that nothing typed can answer it.
class BoxRecorder : private wxModalDialogHook
{
public:
    struct Box
    {
        wxString message;
        std::chrono::steady_clock::time_point shown;
    };

    explicit BoxRecorder(int answer = wxID_OK) : m_answer(answer) { Register(); }
    ~BoxRecorder() override { Unregister(); }

    std::vector<Box> boxes;

private:
    int Enter(wxDialog* dialog) override
    {
        auto* message = dynamic_cast<wxMessageDialog*>(dialog);
        boxes.push_back({message ? message->GetMessage() : dialog->GetTitle(), std::chrono::steady_clock::now()});
        return m_answer;
    }
    void Exit(wxDialog*) override {}

    int m_answer;
};

// How late the instrument's every update reaches a reading where values come faster than it.
constexpr std::chrono::milliseconds kInstrumentLag(300);

// The pace of a keyboard-wedge device (a digital micrometer, a barcode reader), which types each
// value it sends, and Return, 10 ms a key.
constexpr std::chrono::milliseconds kWedgeKeyMs(10);

// Keys at a wedge's pace, through the X server's test extension as a keyboard gives them (the
// toolkit's simulator waits about 50 ms after each key). Digits and '\n' for Return.
class WedgeKeyboard
{
public:
    WedgeKeyboard() : m_display(XOpenDisplay(nullptr)) {}
    ~WedgeKeyboard()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

    void Type(const char* text)
    {
        ASSERT_TRUE(m_display);
        for (const char* c = text; *c; ++c)
        {
            const unsigned long keysym = *c == '\n' ? kReturnKeysym : static_cast<unsigned char>(*c);
            const unsigned int keycode = XKeysymToKeycode(m_display, keysym);
            ASSERT_NE(keycode, 0u) << "no key for " << *c;
            XTestFakeKeyEvent(m_display, keycode, 1, 0);
            XTestFakeKeyEvent(m_display, keycode, 0, 0);
            XFlush(m_display);
            const auto next = std::chrono::steady_clock::now() + kWedgeKeyMs;
            PumpUntil([&] { return std::chrono::steady_clock::now() >= next; }, static_cast<int>(kWedgeKeyMs.count()));
        }
    }

private:
    static constexpr unsigned long kReturnKeysym = 0xff0d;
    Display* m_display;
};

// The longest the event loop went without running a timer while the work ran: a frozen window
// shows up as a long gap.
class FreezeWatch
{
public:
    FreezeWatch()
    {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
        m_timer.Start(10);
    }

    std::chrono::milliseconds LongestGap() const { return m_longest; }

private:
    void Tick()
    {
        const auto now = std::chrono::steady_clock::now();
        if (m_last.time_since_epoch().count() != 0)
            m_longest = std::max(m_longest, std::chrono::duration_cast<std::chrono::milliseconds>(now - m_last));
        m_last = now;
    }

    wxTimer m_timer;
    std::chrono::steady_clock::time_point m_last;
    std::chrono::milliseconds m_longest{0};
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
        field = dynamic_cast<wxTextCtrl*>(page->FindWindow(ID_MICROMETER));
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

    // readings < 0: none; else a zero point at 500 and that many readings at 510, 520, ...; their
    // micrometers.
    std::vector<double> PutPoints(int readings)
    {
        std::vector<double> micrometers;
        if (readings < 0)
            return micrometers;
        page->SetInitialReading(500, 1);
        micrometers.push_back(500);
        for (int i = 1; i <= readings; ++i)
        {
            page->AddReading(500 + 10 * i, 1 + i);
            micrometers.push_back(500 + 10 * i);
        }
        return micrometers;
    }

    // The micrometers, or the forces, of the zero point and the readings, in order.
    std::vector<double> Micrometers() const { return Points(&ReadingPoint::micrometer); }
    std::vector<double> Forces() const { return Points(&ReadingPoint::force); }
    std::vector<double> Points(double ReadingPoint::*value) const
    {
        const Calculation& c = *page->GetCalculation();
        std::vector<double> all;
        if (c.HasZeroPoint())
            all.push_back(value == &ReadingPoint::micrometer ? c.m_X0 : c.m_F0);
        for (const ReadingPoint& reading : c.m_Readings)
            all.push_back(reading.*value);
        return all;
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
    auto* grid = dynamic_cast<wxGrid*>(page->FindWindow(ID_READINGS_GRID));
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
    auto* description = dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus());
    EXPECT_TRUE(description && description->IsMultiLine() && settings->IsDescendant(description))
        << "Tab from the grid went to " << FocusName();

    press(WXK_TAB, wxMOD_SHIFT);
    EXPECT_TRUE(PumpUntil(inGrid, 2000)) << "Shift+Tab from the settings went to " << FocusName();
    press(WXK_TAB, wxMOD_SHIFT);
    EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == button; }, 2000))
        << "Shift+Tab from the grid went to " << FocusName();
}

// Readings typed in a row faster than the instrument answers, each ended by Return.
struct WedgeEntry
{
    const char* what;
    int readingsBefore; // put straight into the page first (PutPoints)
    const char* keys;
    std::vector<double> typed; // the micrometers the typed values must add, in order
};

const WedgeEntry kWedgeEntries[] = {
    {"from an empty page", -1, "1000\n1100\n1200\n1300\n1400\n", {1000, 1100, 1200, 1300, 1400}},
    {"below nine readings, the grid scrolled to the top", 9, "1000\n1100\n1200\n1300\n1400\n",
     {1000, 1100, 1200, 1300, 1400}},
};

// A keyboard-wedge micrometer types each value and Return 10 ms a key, while the instrument answers
// a reading only at its next update, which comes later than the next value: every value is taken,
// whole and in order, each with a force read for it alone (no value dropped, none joined to the
// next, no point sharing another's update). The window answers all along, no box comes, the points
// fill the grid's rows in order, and the grid shows the newest.
TEST_F(PageKeys, ValuesTypedFasterThanTheInstrumentAnswersAreEachTaken)
{
    RisingForce forces(m_zelk);
    SlowInstrument instrument(kInstrumentLag);
    instrument.Close();
    WedgeKeyboard wedge;
    auto* grid = dynamic_cast<wxGrid*>(page->FindWindow(ID_READINGS_GRID));
    ASSERT_TRUE(grid);
    for (const WedgeEntry& c : kWedgeEntries)
    {
        SCOPED_TRACE(c.what);
        StartOver(0);
        std::vector<double> expected = PutPoints(c.readingsBefore);
        grid->Scroll(0, 0);
        const size_t before = expected.size();
        expected.insert(expected.end(), c.typed.begin(), c.typed.end());
        const int last = static_cast<int>(expected.size()) - 1;
        if (c.readingsBefore > 0)
        {
            EXPECT_FALSE(grid->IsVisible(last, 0, false)) << "every row in sight: nothing to scroll to";
        }

        BoxRecorder boxes;
        FreezeWatch watch;
        const auto start = std::chrono::steady_clock::now();
        wedge.Type(c.keys);
        EXPECT_LT(std::chrono::steady_clock::now() - start, kWedgeKeyMs * 3 * std::strlen(c.keys))
            << "the keys came slower than a wedge types them";
        EXPECT_TRUE(PumpUntil([&] { return Micrometers().size() == expected.size() && Idle(); }, 8000))
            << "the field shows \"" << field->GetValue() << "\"";
        PumpUntil([] { return false; }, 700);
        EXPECT_EQ(Micrometers(), expected);
        const std::vector<double> forces = Forces();
        ASSERT_EQ(forces.size(), Micrometers().size());
        for (size_t i = before; i < forces.size(); ++i)
        {
            EXPECT_GE(forces[i], RisingForce::kFirst) << "point " << i;
            if (i > before)
            {
                EXPECT_GT(forces[i], forces[i - 1]) << "point " << i << " has no force of its own";
            }
        }
        EXPECT_TRUE(boxes.boxes.empty()) << "a box: " << boxes.boxes.front().message;
        EXPECT_LT(watch.LongestGap().count(), 1000) << "the window stood still";
        EXPECT_EQ(field->GetValue(), "");
        EXPECT_EQ(wxWindow::FindFocus(), field) << "the keyboard is on " << FocusName();

        for (int row = static_cast<int>(before); row <= last; ++row)
        {
            const int micrometer = static_cast<int>(expected[row]);
            EXPECT_EQ(grid->GetCellValue(row, 0), row == 0 ? wxString::Format("%d (X0)", micrometer)
                                                          : wxString::Format("%d", micrometer))
                << "row " << row;
        }
        EXPECT_TRUE(grid->IsVisible(last, 0, false)) << "the newest point's row is out of sight";
    }
}

// Values that cannot be taken among values typed in a row: a box shown at once would be answered by
// the keys that follow, unseen. Every other value is taken in order; the refusal is shown once,
// after the last key, and the field then holds the refused value to be corrected.
struct RefusedInARow
{
    const char* what;
    int readingsBefore;
    const char* keys;
    std::vector<double> typedTaken;
    const char* message; // the start of the box's text
    const char* fieldThen;
};

TEST_F(PageKeys, AValueRefusedInARowIsReportedAfterTheLastKey)
{
    const RefusedInARow cases[] = {
        {"a value out of bounds", -1, "1000\n1100\n0\n1300\n", {1000, 1100, 1300}, "Reading is out of bounds", "0"},
        {"one past the fifteenth stretch", 13, "2000\n2100\n2200\n2300\n", {2000, 2100},
         "Normalization unsuccessful", "2200"},
    };
    SlowInstrument instrument(kInstrumentLag);
    instrument.Close();
    for (const RefusedInARow& c : cases)
    {
        SCOPED_TRACE(c.what);
        StartOver(0);
        std::vector<double> expected = PutPoints(c.readingsBefore);
        expected.insert(expected.end(), c.typedTaken.begin(), c.typedTaken.end());

        BoxRecorder boxes;
        WedgeKeyboard().Type(c.keys);
        const auto typed = std::chrono::steady_clock::now();
        EXPECT_TRUE(PumpUntil([&] { return !boxes.boxes.empty(); }, 5000)) << "nothing reported";
        PumpUntil([] { return false; }, 700);
        EXPECT_EQ(Micrometers(), expected);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_TRUE(boxes.boxes[0].message.StartsWith(c.message)) << boxes.boxes[0].message;
        EXPECT_GE(boxes.boxes[0].shown, typed) << "the box came while keys were still typed";
        EXPECT_EQ(field->GetValue(), c.fieldThen);
        EXPECT_TRUE(Idle());
    }
}

// Three quick clicks on Add Point with the instrument read at once: one point, and no "Reading is
// out of bounds" about the field that the point emptied. A deliberate press on the empty field later
// is still told so.
TEST_F(PageKeys, QuickClicksOnAddPointAddOnePoint)
{
    StartOver(0);
    Type("1000", 0);
    ASSERT_TRUE(PumpUntil([&] { return field->GetValue() == "1000"; }, 3000));
    wxWindow* button = page->FindWindow(ID_ADD_POINT);
    ASSERT_TRUE(button);
    input.MouseMove(button->GetScreenRect().GetPosition() + button->GetSize() / 2);
    PumpUntil([] { return false; }, 100);

    BoxRecorder boxes;
    for (int click = 0; click < 3; ++click)
    {
        input.MouseClick();
        PumpUntil([] { return false; }, 120);
    }
    EXPECT_TRUE(PumpUntil([&] { return page->GetCalculation()->HasZeroPoint() && Idle(); }, 3000));
    PumpUntil([] { return false; }, 700);
    EXPECT_EQ(Micrometers(), std::vector<double>{1000});
    EXPECT_TRUE(boxes.boxes.empty()) << "a box: " << boxes.boxes.front().message;

    input.MouseClick();
    EXPECT_TRUE(PumpUntil([&] { return !boxes.boxes.empty(); }, 3000));
    EXPECT_EQ(boxes.boxes.empty() ? wxString() : boxes.boxes[0].message, "Reading is out of bounds");
}

// Values typed while a countdown runs go to the countdown, which has the keyboard: they wait for
// readings of their own, each after its own countdown, rather than being dropped; Return with
// nothing typed still takes no reading.
TEST_F(PageKeys, ValuesTypedDuringACountdownGetCountdownsOfTheirOwn)
{
    StartOver(1);
    BoxRecorder boxes;
    WedgeKeyboard wedge;
    wedge.Type("1000\n");
    ASSERT_TRUE(PumpUntil([] { return OpenCountdown() && OpenCountdown()->IsShownOnScreen(); }, 3000))
        << "no countdown";
    PumpUntil([] { return false; }, 200);
    wedge.Type("\n1100\n");
    EXPECT_TRUE(PumpUntil([&] { return Micrometers().size() == 2 && Idle(); }, 8000));
    PumpUntil([] { return false; }, 500);
    EXPECT_EQ(Micrometers(), (std::vector<double>{1000, 1100}));
    EXPECT_TRUE(boxes.boxes.empty()) << "a box: " << boxes.boxes.front().message;
    EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == field; }, 2000))
        << "the keyboard is not back in the field but on " << FocusName();
}

// How a countdown is started from Add Point, and how it ends.
struct CountdownFromTheButton
{
    const char* what;
    bool click;  // a click on the button; else Tab from the field and Return
    bool cancel; // Shift+Tab to Cancel and Return; else it runs out
};

// A countdown started from the Add Point button, by Tab and Return or by a click, gives the
// keyboard back to the micrometer field when it ends, measured or cancelled, as one started from
// the field does: the next value can be typed at once.
TEST_F(PageKeys, AfterACountdownFromTheButtonTheKeyboardIsInTheField)
{
    const CountdownFromTheButton cases[] = {
        {"Tab and Return, measured", false, false},
        {"Tab and Return, cancelled", false, true},
        {"a click, measured", true, false},
        {"a click, cancelled", true, true},
    };
    wxWindow* button = page->FindWindow(ID_ADD_POINT);
    ASSERT_TRUE(button);
    for (const CountdownFromTheButton& c : cases)
    {
        SCOPED_TRACE(c.what);
        StartOver(c.cancel ? 20 : 1);
        Type("1000", 0);
        ASSERT_TRUE(PumpUntil([&] { return field->GetValue() == "1000"; }, 3000));
        if (c.click)
        {
            input.MouseMove(button->GetScreenRect().GetPosition() + button->GetSize() / 2);
            PumpUntil([] { return false; }, 100);
            input.MouseClick();
        }
        else
        {
            input.Char(WXK_TAB);
            ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == button; }, 2000)) << FocusName();
            input.Char(WXK_RETURN);
        }
        ASSERT_TRUE(PumpUntil([] { return OpenCountdown() && OpenCountdown()->IsShownOnScreen(); }, 3000))
            << "no countdown";
        if (c.cancel)
        {
            PumpUntil([] { return false; }, 300);
            wxWindow* cancel = OpenCountdown()->FindWindow(1003);
            input.Char(WXK_TAB, wxMOD_SHIFT);
            ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == cancel; }, 2000)) << FocusName();
            input.Char(WXK_RETURN);
        }
        ASSERT_TRUE(PumpUntil([&] { return !OpenCountdown() && Idle(); }, 5000)) << "the countdown did not end";
        EXPECT_EQ(page->GetCalculation()->HasZeroPoint(), !c.cancel);
        EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == field; }, 2000))
            << "the keyboard is on " << FocusName();
    }
}

// The Menu key and Shift+F10 on the grid's row open the menu a right click opens, for that row:
// "Delete point" there (its mnemonic D) asks, and Yes deletes that row's reading.
TEST_F(PageKeys, MenuKeysOnTheGridOpenThePointMenu)
{
    const struct
    {
        const char* what;
        int key;
        int modifiers;
    } keys[] = {
        {"the Menu key", WXK_MENU, wxMOD_NONE},
        {"Shift+F10", WXK_F10, wxMOD_SHIFT},
    };
    auto* grid = dynamic_cast<wxGrid*>(page->FindWindow(ID_READINGS_GRID));
    ASSERT_TRUE(grid);
    for (const auto& k : keys)
    {
        SCOPED_TRACE(k.what);
        StartOver(0);
        page->SetInitialReading(500, 1);
        for (int micrometer : {600, 700, 800})
            page->AddReading(micrometer, micrometer / 100.0);
        // Into the grid on the zero point's row, then down to the reading at 700.
        const wxRect cell = grid->CellToRect(0, 0);
        input.MouseMove(grid->GetGridWindow()->ClientToScreen(cell.GetPosition() + wxPoint(5, cell.height / 2)));
        input.MouseClick();
        ASSERT_TRUE(PumpUntil([&] { return grid->GetGridCursorRow() == 0 && grid->IsSelection(); }, 2000));
        for (int down = 0; down < 2; ++down)
        {
            input.Char(WXK_DOWN);
            PumpUntil([] { return false; }, 100);
        }
        ASSERT_EQ(grid->GetGridCursorRow(), 2);

        BoxRecorder boxes(wxID_YES);
        // The menu runs a loop of its own: the letter comes from a timer within it.
        wxTimer pick;
        bool picked = false;
        pick.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            picked = true;
            wxUIActionSimulator().Char('d');
        });
        pick.StartOnce(500);
        input.Char(k.key, k.modifiers);
        EXPECT_TRUE(PumpUntil([&] { return picked && !boxes.boxes.empty(); }, 3000)) << "no question came";
        PumpUntil([] { return false; }, 200);
        EXPECT_EQ(boxes.boxes.empty() ? wxString() : boxes.boxes[0].message, "Delete reading ?");
        EXPECT_EQ(Micrometers(), (std::vector<double>{500, 600, 800}));
        if (!picked)
            pick.Stop();
    }
}

// Escape closes the About dialog, as Close does.
TEST_F(PageKeys, EscapeClosesTheAboutDialog)
{
    wxTimer keys;
    bool escaped = false;
    bool forced = false;
    int ticks = 0;
    keys.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* window : wxTopLevelWindows)
        {
            auto* about = dynamic_cast<AboutDialog*>(window);
            if (!about || !about->IsModal())
                continue;
            ++ticks;
            if (!escaped && about->IsShownOnScreen() && ticks > 10)
            {
                escaped = true;
                wxUIActionSimulator().Char(WXK_ESCAPE);
            }
            else if (ticks > 200)
            {
                forced = true;
                about->EndModal(wxID_ABORT);
            }
        }
    });
    keys.Start(20);
    Command(wxID_ABOUT);
    keys.Stop();
    EXPECT_TRUE(escaped) << "the dialog never had the keyboard";
    EXPECT_FALSE(forced) << "Escape did not close the About dialog";
}
} // namespace
