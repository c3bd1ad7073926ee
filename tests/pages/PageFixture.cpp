/*
 * Builds the shared test machinery in three layers. A global environment, set up once per binary,
 * resets the HID simulator, registers the main thread, runs posted tasks on every idle event and
 * starts the instrument. Each test's SetUp then points the global configuration at the fixture's
 * own and routes sounds into a recorder. Helpers build the page in a frame, wait one idle pass,
 * find its controls by ID, and feed it events or readings directly.
 */
#include "PageFixture.h"

#include "ChangeReading.h"
#include "HidSimulator.h"
#include "SystemSounds.h"
#include "TimerDialog.h"
#include "WindowTesting.h"
#include "instrument/Async.h"
#include "instrument/Device.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <fstream>

namespace
{
// The application's side of the task pool and the instrument, once for the whole binary: posted
// tasks run at idle as in the application, and the polling loop runs against the simulator.
class PoolEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        hidsim::Reset();
        dc::async::SetMainThread();
        wxTheApp->Bind(wxEVT_IDLE, [](wxIdleEvent& event) {
            dc::async::ProcessMainThreadTasks();
            // The idle event is skipped so any other idle handlers still receive it.
            event.Skip();
        });
        Device::Instance()->OnInit();
    }

    void TearDown() override
    {
        dc::async::GetStopEvent()->Set();
        dc::async::Stop();
    }
};

// Registering the environment at namespace scope hands it to gtest, which runs its SetUp before
// the first test and its TearDown after the last.
const testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new PoolEnvironment);
} // namespace

bool Pump(const std::function<bool()>& done, int timeoutMs)
{
    return PumpUntil(done, timeoutMs);
}

int ExpectReadingEntry::OnInvoked(ChangeReading* dialog) const
{
    // Records what the dialog opened with before anything is overwritten; on any answer other than
    // OK the dialog's values stay as shown.
    m_entry.title = dialog->GetTitle();
    m_entry.shownMicrometer = dialog->micrometer;
    m_entry.shownForce = dialog->force;
    if (m_entry.answer == wxID_OK)
    {
        dialog->micrometer = m_entry.micrometer;
        dialog->force = m_entry.force;
    }
    return m_entry.answer;
}

void PageFixture::SetUp()
{
    g_appConfiguration = &m_appConfiguration;
    SetSoundPlayer([this](const wxString& file) { m_sounds.push_back(file); });
}

void PageFixture::TearDown()
{
    // A test may already have destroyed the frame and set it to null. The short pump lets the
    // deferred deletion finish before the sound player and the configuration pointer are reset.
    if (m_frame)
        m_frame->Destroy();
    Pump([] { return false; }, 20);
    SetSoundPlayer(nullptr);
    g_appConfiguration = nullptr;
}

QelNormTab* PageFixture::MakePage(int chamber)
{
    m_frame = new wxFrame(nullptr, wxID_ANY, "page", wxDefaultPosition, wxSize(1100, 800));
    m_page = new QelNormTab(m_frame, &m_host, chamber, &m_online, &m_tab);
    m_frame->Show();
    // The posted start-up work has run once an idle pass has gone by.
    bool idled = false;
    dc::async::RunOnMainThread([&idled] { idled = true; });
    // The 2 s timeout is not checked; the page is returned either way.
    Pump([&] { return idled; }, 2000);
    return m_page;
}

void PageFixture::WriteSettingsFile(const std::string& name, const std::string& text)
{
    std::filesystem::create_directories(m_home.SettingsDir());
    std::ofstream(m_home.SettingsDir() + "/" + name) << text;
}

wxTextCtrl* PageFixture::Field() const
{
    return wxDynamicCast(m_page->FindWindow(ID_MICROMETER), wxTextCtrl);
}

wxButton* PageFixture::AddPointButton() const
{
    return wxDynamicCast(m_page->FindWindow(ID_ADD_POINT), wxButton);
}

wxGrid* PageFixture::Grid() const
{
    return wxDynamicCast(m_page->FindWindow(ID_READINGS_GRID), wxGrid);
}

wxString PageFixture::Cell(int row, int column) const
{
    return Grid()->GetCellValue(row, column);
}

TimerDialog* PageFixture::Countdown() const
{
    for (wxWindow* child : m_page->GetChildren())
    {
        // Only the page's direct children are searched, and a dialog already being deleted counts
        // as closed.
        if (auto* dialog = dynamic_cast<TimerDialog*>(child))
        {
            if (!dialog->IsBeingDeleted())
                return dialog;
        }
    }
    return nullptr;
}

void PageFixture::UpdateUI() const
{
    m_page->UpdateWindowUI(wxUPDATE_UI_RECURSE);
}

void PageFixture::PressAddPoint() const
{
    wxCommandEvent event(wxEVT_BUTTON, ID_ADD_POINT);
    event.SetEventObject(AddPointButton());
    // The event goes to the button's own handler, so no real click or focus is needed.
    AddPointButton()->GetEventHandler()->ProcessEvent(event);
}

void PageFixture::AddPoints(double x0, double f0, const std::vector<std::pair<double, double>>& readings)
{
    // The zero point is set first, and the readings are then added in the order given.
    m_page->SetInitialReading(x0, f0);
    for (const auto& reading : readings)
        m_page->AddReading(reading.first, reading.second);
}
