#include "QelNorm.h"

#include "QelNormFrame.h"
#include "instrument/Async.h"
#include "instrument/Device.h"

#include <wx/image.h>
#include <wx/log.h>

#include <csignal>

bool MyApp::OnInit()
{
#ifdef SIGXFSZ
    // A file-size limit (ulimit -f) would end the program in the middle of a save, with every
    // reading not yet saved and a temporary left beside the file. Ignored, the write past the
    // limit fails (EFBIG) and takes the usual way: the old file stays and the user is told why.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    // The command line is not parsed: the program takes no options.
    {
        wxLogNull quiet; // a missing system locale is not worth a message; the program runs on
        m_locale.Init(wxLANGUAGE_ENGLISH_US, wxLOCALE_LOAD_DEFAULT);
    }
    m_appConfiguration.Load();

    m_checker = std::make_unique<wxSingleInstanceChecker>();
    if (m_checker->IsAnotherRunning())
    {
        wxLogError("Another instance is already running. Aborting");
        return false;
    }

    g_appConfiguration = &m_appConfiguration;
    dc::async::SetMainThread();
    Bind(wxEVT_IDLE, &MyApp::OnIdle, this);
    StartDeviceTask();
    wxInitAllImageHandlers();

    // Update-UI rules are asked only of the windows that have them (they carry
    // wxWS_EX_PROCESS_UI_UPDATES): every instrument reading (20 a second) is followed by an idle
    // pass, and asking every control of the four pages each time was a large part of the
    // program's CPU while an instrument streams.
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
    auto* frame = new QelNormFrame();
    frame->Show(true);
    return true;
}

void MyApp::OnIdle(wxIdleEvent& event)
{
    dc::async::ProcessMainThreadTasks();
    event.Skip();
}

int MyApp::OnExit()
{
    dc::async::GetStopEvent()->Set();
    dc::async::Stop();
    return 0;
}

dc::async::TaskHandle StartDeviceTask()
{
    return dc::async::Run(
        [] {
            const std::shared_ptr<dc::async::Event> stop = dc::async::GetStopEvent();
            Device* device = Device::Instance();
            const int interval = device->GetProcessInterval();
            device->OnInit();
            while (!stop->WaitFor(interval))
            {
                if (!device->Process())
                    break;
            }
        },
        {});
}
