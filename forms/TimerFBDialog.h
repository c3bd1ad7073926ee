#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/timer.h>

// Form of the countdown dialog: builds its controls and the one-second timer and routes the
// dialog's events to virtual handlers that a derived class overrides.
class TimerFBDialog : public wxDialog
{
public:
    TimerFBDialog(wxWindow* parent, wxWindowID id = 1000, const wxString& title = wxEmptyString,
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(343, 198),
                  long style = 0);
    ~TimerFBDialog() override;

protected:
    enum
    {
        ID_GAUGE = 1001,
        ID_READ_FORCE = 1002,
        ID_CANCEL = 1003,
    };

    wxStaticText* m_waitText;
    wxStaticText* m_countdownLabel; // seconds still to go
    wxGauge* m_gauge;
    wxButton* m_readForceButton;
    wxButton* m_cancelButton;
    wxTimer m_timer;

    // Each default only skips the event.
    virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
    virtual void OnInitDialog(wxInitDialogEvent& event) { event.Skip(); }
    virtual void OnReadForce(wxCommandEvent& event) { event.Skip(); }
    virtual void OnCancel(wxCommandEvent& event) { event.Skip(); }
    virtual void OnTimer(wxTimerEvent& event) { event.Skip(); }

private:
    wxDECLARE_EVENT_TABLE();
};
