#pragma once

#include "TimerDialog.h"
#include "instrument/Async.h"

#include <wx/app.h>

#include <vector>

// What the countdown dialog tests share: the GUI thread drains the pool's main-thread queue at
// idle time as the application does, and a countdown dialog that shows its protected parts.

inline void DrainMainThreadTasks(wxIdleEvent& event)
{
    dc::async::ProcessMainThreadTasks();
    event.Skip();
}

// Registers the GUI thread with the pool and drains its queue while it lives.
class MainThreadQueue
{
public:
    MainThreadQueue()
    {
        dc::async::SetMainThread();
        wxTheApp->Bind(wxEVT_IDLE, &DrainMainThreadTasks);
    }
    ~MainThreadQueue() { wxTheApp->Unbind(wxEVT_IDLE, &DrainMainThreadTasks); }
    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;
};

// The countdown dialog with its controls and timer in reach, and the codes it sent.
class ProbedTimerDialog : public TimerDialog
{
public:
    ProbedTimerDialog(int delaySeconds, int averagingMs, int chamber)
        : TimerDialog(nullptr, delaySeconds, averagingMs, chamber)
    {
        m_signal.connect([this](int code, int fromChamber) {
            codes.push_back(code);
            chambers.push_back(fromChamber);
        });
    }

    wxStaticText* WaitText() { return m_waitText; }
    wxStaticText* CountdownLabel() { return m_countdownLabel; }
    wxGauge* Gauge() { return m_gauge; }
    wxButton* ReadForceButton() { return m_readForceButton; }
    wxButton* CancelButton() { return m_cancelButton; }
    wxTimer& Timer() { return m_timer; }

    // One tick, as the timer would deliver it.
    void Tick()
    {
        wxTimerEvent event(m_timer);
        ProcessWindowEvent(event);
    }

    // A click on one of the dialog's buttons, delivered as the button sends it.
    static void Click(wxButton* button)
    {
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->ProcessWindowEvent(event);
    }

    std::vector<int> codes;
    std::vector<int> chambers;
};
