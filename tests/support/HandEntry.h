#pragma once
// Types a point into the reading editor as a user does: the dialog really opens (no test hook
// answers it), shows on the screen, and is closed with OK. Any other modal dialog meanwhile is a
// failure and is answered with Cancel, so that the test cannot hang on it.
#include "ChangeReading.h"

#include "Wait.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

class HandEntry : private wxModalDialogHook
{
public:
    bool answered = false;

    HandEntry(double micrometer, double force) : m_micrometer(micrometer), m_force(force)
    {
        Register();
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Answer(); });
        m_timer.Start(10);
    }
    ~HandEntry() override { Unregister(); }

private:
    int Enter(wxDialog* dialog) override
    {
        if (dynamic_cast<ChangeReading*>(dialog))
            return wxID_NONE;
        auto* message = dynamic_cast<wxMessageDialog*>(dialog);
        ADD_FAILURE() << "a dialog instead of the reading editor: \"" << dialog->GetTitle() << "\" "
                      << (message ? message->GetMessage() : wxString());
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}

    void Answer()
    {
        for (wxWindow* window : wxTopLevelWindows)
        {
            auto* dialog = dynamic_cast<ChangeReading*>(window);
            if (dialog && dialog->IsModal() && dialog->IsShownOnScreen() && ++m_ticks > 5)
            {
                dialog->micrometer = m_micrometer;
                dialog->force = m_force;
                dialog->EndModal(wxID_OK);
                m_timer.Stop();
                answered = true;
            }
        }
    }

    double m_micrometer;
    double m_force;
    int m_ticks = 0;
    wxTimer m_timer;
};

// A point typed in by hand: the micrometer into the page's field, a mouse click on the page's
// button, and the reading editor it opens answered with the point. False when the editor did not
// open.
inline bool TypePoint(wxTextCtrl* field, wxButton* button, int micrometer, double force)
{
    field->ChangeValue(wxString::Format("%d", micrometer));
    HandEntry entry(micrometer, force);
    wxUIActionSimulator sim;
    sim.MouseMove(button->GetScreenRect().GetPosition() + button->GetSize() / 2);
    PumpUntil([] { return false; }, 30);
    sim.MouseClick();
    return PumpUntil([&] { return entry.answered; }, 5000);
}
