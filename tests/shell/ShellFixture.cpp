/*
 * Builds the application's surroundings and the main-window fixtures the shell tests share.
 * ShellEnvironment prepares, once for the test binary, a temporary home, the loaded application
 * settings, a main thread whose task queue is drained on every idle event, and the device task;
 * its TearDown stops the pool and undoes those steps. FrameTest shows a main window and destroys
 * it afterwards, FolderFrameTest adds a temporary folder, and ZelkFrameTest attaches a simulated
 * Zelk and waits until the status bar reports it. The free helpers find fields, build chamber XML,
 * answer real boxes with keys and start readings as a click would.
 */
#include "ShellFixture.h"

#include "Configuration.h"
#include "HidSimulator.h"
#include "ModalTesting.h"
#include "QelNorm.h"
#include "SettingsDlg.h"
#include "TimerDialog.h"
#include "instrument/Async.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/sstream.h>
#include <wx/xml/xml.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <chrono>

namespace
{
// Outlives every test, since g_appConfiguration points at it from SetUp until TearDown.
AppConfiguration g_testConfiguration;

void DrainMainThreadTasks(wxIdleEvent& event)
{
    // Runs the tasks posted to the main thread; Skip lets other idle handlers still see the event.
    dc::async::ProcessMainThreadTasks();
    event.Skip();
}
} // namespace

void ShellEnvironment::SetUp()
{
    hidsim::Reset();
    home = std::make_unique<TempHome>();
    // Loaded after the temporary home is in place, so the settings read are the test's own.
    g_testConfiguration.Load();
    g_appConfiguration = &g_testConfiguration;
    dc::async::SetMainThread();
    wxTheApp->Bind(wxEVT_IDLE, &DrainMainThreadTasks);
    // As the program runs: update-UI rules only for the windows that ask for them.
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
    StartDeviceTask();
}

void ShellEnvironment::TearDown()
{
    // The device task and the polling loop end within one wait; Stop returns once no worker is left.
    const auto start = std::chrono::steady_clock::now();
    dc::async::GetStopEvent()->Set();
    dc::async::Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    wxTheApp->Unbind(wxEVT_IDLE, &DrainMainThreadTasks);
    // Puts back the default update-UI mode that SetUp narrowed.
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_ALL);
    g_appConfiguration = nullptr;
    home.reset();
}

void FrameTest::SetUp()
{
    frame = new QelNormFrame();
    frame->Show();
    PumpUntil([&] { return frame->IsShownOnScreen(); }, 3000);
}

void FrameTest::TearDown()
{
    if (frame)
    {
        // Clears every page's modified flag, so no page is left with unsaved data when the frame
        // is destroyed.
        for (size_t i = 0; i < Notebook()->GetPageCount(); ++i)
            Page(i)->SetModified(false);
        frame->Destroy();
    }
    // frame is a weak reference that turns null once the window is really deleted during event
    // processing; this also covers a test that closed the window itself.
    PumpUntil([&] { return !frame; }, 3000);
}

wxNotebook* FrameTest::Notebook() const
{
    return wxDynamicCast(frame->FindWindow(ID_NOTEBOOK), wxNotebook);
}

QelNormTab* FrameTest::Page(size_t index) const
{
    // Assumes every notebook page is a QelNormTab.
    return static_cast<QelNormTab*>(Notebook()->GetPage(index));
}

wxString FrameTest::StatusText() const
{
    return frame->GetStatusBar()->GetStatusText(0);
}

void FrameTest::Command(int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame.get());
    frame->ProcessWindowEvent(event);
}

void FolderFrameTest::SetUp()
{
    FrameTest::SetUp();
    // CreateTempFileName reserves a unique name by creating a file; removing it and making a
    // directory there gives a unique folder.
    folder = wxFileName::CreateTempFileName("vantrel-files");
    wxRemoveFile(folder);
    ASSERT_TRUE(wxMkdir(folder));
}

void FolderFrameTest::TearDown()
{
    wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
    FrameTest::TearDown();
}

void FolderFrameTest::FillPage(size_t index)
{
    wxXmlDocument document;
    // Chamber numbers start at 1, so page 0 receives chamber 1.
    wxStringInputStream in(ChamberFixture(static_cast<int>(index) + 1));
    ASSERT_TRUE(document.Load(in));
    Page(index)->LoadFromXml(document.GetRoot());
}

wxTextCtrl* DescriptionOrUserField(wxWindow* page, InfoField which)
{
    wxWindow* panel =
        FindInTree(page, [](wxWindow* window) { return dynamic_cast<DescriptionAndUserPanel*>(window) != nullptr; });
    // The panel's text fields in order: the description, then the user.
    int index = which == InfoField::Description ? 0 : 1;
    // Without the panel the loop runs over an empty list and null is returned. index counts text
    // controls down: for User it goes from 1 to 0 on the first control and matches on the second.
    for (wxWindow* child : panel ? panel->GetChildren() : wxWindowList())
    {
        if (auto* text = dynamic_cast<wxTextCtrl*>(child); text && index-- == 0)
            return text;
    }
    return nullptr;
}

wxString ChamberFixture(int chamber)
{
    wxString readings;
    const int micrometers[] = {1000, 1150, 1300, 1450};
    const double forces[] = {0.2, 2.0, 6.0, 14.0};
    for (int i = 0; i < 4; ++i)
    {
        // For chamber 1 the micrometers are 1010, 1160, 1310 and 1460 and the forces 0.45, 2.25,
        // 6.25 and 14.25, written with two decimals.
        readings += wxString::Format("<Reading><Micrometer>%d</Micrometer><Force>%.2f</Force><ERTP>0</ERTP>"
                                     "<IC>0</IC><RestingWallTension>0</RestingWallTension></Reading>",
                                     micrometers[i] + 10 * chamber, forces[i] + 0.25 * chamber);
    }
    return wxString::Format("<Chamber Chamber=\"%d\"><Settings><Description>rat %d</Description>"
                            "<User>tester</User><DelayTime>3</DelayTime><EyePiece>2.00</EyePiece><IC>0.90</IC>"
                            "<WireOrPinDiameter>40.00</WireOrPinDiameter><TargetPressure>13.30</TargetPressure>"
                            "</Settings><Readings>%s</Readings></Chamber>",
                            chamber, chamber, readings);
}

ReturnOnBox PressReturnWhile(const std::function<void()>& open)
{
    ReturnOnBox result;
    wxTimer press, backstop;
    press.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        wxUIActionSimulator().Char(WXK_RETURN);
        result.pressed = true;
    });
    backstop.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        result.escapeNeeded = true;
        wxUIActionSimulator().Char(WXK_ESCAPE);
    });
    press.StartOnce(1500);
    backstop.StartOnce(6000);
    open();
    // Stopped once open returns, so a late Escape cannot reach a later window.
    backstop.Stop();
    // Lets the key events already sent be handled before returning.
    PumpUntil([] { return false; }, 200);
    return result;
}

void ZelkFrameTest::SetUp()
{
    FolderFrameTest::SetUp();
    m_zelk = hidsim::Attach(hidsim::Family::Zelk);
    hidsim::SetForces(m_zelk, {m_force, m_force, m_force, m_force});
    ASSERT_TRUE(PumpUntil([&] { return StatusText() == "Device is connected"; }, 10000));
}

void ZelkFrameTest::TearDown()
{
    hidsim::Detach(m_zelk);
    if (frame)
        PumpUntil([&] { return StatusText().empty(); }, 10000);
    FolderFrameTest::TearDown();
}

void ZelkFrameTest::ClearPage()
{
    // New asks about unsaved data only when the page is modified; Yes discards it.
    if (Page(0)->IsModified())
    {
        wxTEST_DIALOG(Command(ID_NEW), ExpectMessage(wxYES));
    }
    else
    {
        Command(ID_NEW);
    }
}

bool ZelkFrameTest::StartCountdown(const char* micrometer, int delay)
{
    return PressAddPoint(Page(0), micrometer, delay, 1);
}

bool PressAddPoint(QelNormTab* page, const char* micrometer, int delaySeconds, int averagingSeconds)
{
    auto* field = wxDynamicCast(page->FindWindow(ID_MICROMETER), wxTextCtrl);
    auto* button = wxDynamicCast(page->FindWindow(ID_ADD_POINT), wxButton);
    if (!field || !button)
        return false;
    // Set before the click, so the countdown started by it uses these times.
    page->GetConfiguration().delayTime = delaySeconds;
    page->GetConfiguration().onlineAverageTime = averagingSeconds;
    field->ChangeValue(micrometer);
    wxCommandEvent click(wxEVT_BUTTON, ID_ADD_POINT);
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
    // A started reading makes CanStartReading false, so the negation reports whether one began.
    return !page->CanStartReading();
}

// The countdown dialog shown, or null.
TimerDialog* OpenCountdown()
{
    for (wxWindow* window : wxTopLevelWindows)
    {
        if (auto* countdown = dynamic_cast<TimerDialog*>(window); countdown && countdown->IsShown())
            return countdown;
    }
    return nullptr;
}
