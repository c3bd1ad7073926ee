/*
 * Builds a countdown dialog inside a static box: a wait message beside a large countdown number, a
 * gauge of range 60 that starts full, and Read Force and Cancel buttons. Events reach their
 * handlers through the static event table, whose timer entry matches a timer of any id. The owned
 * timer sends its events to this dialog and is stopped when the dialog is destroyed.
 */
#include "forms/TimerFBDialog.h"

#include <wx/sizer.h>
#include <wx/statbox.h>

wxBEGIN_EVENT_TABLE(TimerFBDialog, wxDialog)
    EVT_CLOSE(TimerFBDialog::OnClose)
    EVT_INIT_DIALOG(TimerFBDialog::OnInitDialog)
    EVT_BUTTON(TimerFBDialog::ID_READ_FORCE, TimerFBDialog::OnReadForce)
    EVT_BUTTON(TimerFBDialog::ID_CANCEL, TimerFBDialog::OnCancel)
    EVT_TIMER(wxID_ANY, TimerFBDialog::OnTimer)
wxEND_EVENT_TABLE()

TimerFBDialog::TimerFBDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                             const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style)
{
    SetSizeHints(wxDefaultSize, wxDefaultSize);

    auto* dialogSizer = new wxBoxSizer(wxVERTICAL);
    auto* boxSizer = new wxStaticBoxSizer(new wxStaticBox(this, wxID_ANY, wxEmptyString), wxVERTICAL);
    // The controls are created as children of this box rather than of the dialog, as a static box
    // sizer expects.
    wxStaticBox* box = boxSizer->GetStaticBox();

    auto* countdownSizer = new wxBoxSizer(wxHORIZONTAL);
    m_waitText = new wxStaticText(box, wxID_ANY, wxT("Please wait"));
    countdownSizer->Add(m_waitText, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    // Right-aligned, so a shorter number stays flush against the right edge; the constructor never
    // changes this starting text.
    m_countdownLabel = new wxStaticText(box, wxID_ANY, wxT("58"), wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
    m_countdownLabel->SetFont(wxFont(15, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    countdownSizer->Add(m_countdownLabel, 0, 0, 10);
    boxSizer->Add(countdownSizer, 0, wxEXPAND | wxALL, 10);

    m_gauge = new wxGauge(box, ID_GAUGE, 60, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL | wxGA_SMOOTH);
    // Range and value are both 60, so the gauge starts full.
    m_gauge->SetValue(60);
    boxSizer->Add(m_gauge, 0, wxEXPAND | wxALL, 5);

    auto* buttonSizer = new wxBoxSizer(wxHORIZONTAL);
    m_readForceButton = new wxButton(box, ID_READ_FORCE, wxT("Read Force"));
    buttonSizer->Add(m_readForceButton, 0, wxRIGHT, 5);
    m_cancelButton = new wxButton(box, ID_CANCEL, wxT("Cancel"));
    buttonSizer->Add(m_cancelButton, 0, 0, 0);
    boxSizer->Add(buttonSizer, 0, wxALL, 10);

    dialogSizer->Add(boxSizer, 1, wxEXPAND | wxALL, 2);
    SetSizer(dialogSizer);
    // With no Fit call, the dialog keeps the size given to the constructor, and the sizer lays its
    // contents out within that size.
    Layout();
    // The owner is given wxID_ANY, which the table's EVT_TIMER entry accepts; the timer is not
    // started here.
    m_timer.SetOwner(this, wxID_ANY);
    Centre(wxBOTH);
}

TimerFBDialog::~TimerFBDialog()
{
    // Stopping the timer first keeps any timer event from being sent to a dialog that is being
    // destroyed.
    m_timer.Stop();
}
