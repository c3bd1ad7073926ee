#pragma once

#include "ChangeReading.h"

#include <gtest/gtest.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// The fields of any reading editor, also of one a page opened.
struct EditorFields : ChangeReading
{
    static wxTextCtrl* Micrometer(ChangeReading* dialog) { return dialog->*&EditorFields::m_micrometerField; }
    static wxTextCtrl* Force(ChangeReading* dialog) { return dialog->*&EditorFields::m_forceField; }
    static wxStaticText* ForceCaption(ChangeReading* dialog) { return dialog->*&EditorFields::m_forceCaption; }
};

// The reading editor with its fields in reach.
class ProbedChangeReading : public ChangeReading
{
public:
    using ChangeReading::ChangeReading;

    wxTextCtrl* MicrometerField() { return m_micrometerField; }
    wxTextCtrl* ForceField() { return m_forceField; }
    wxStaticText* MicrometerCaption() { return m_micrometerCaption; }
    wxStaticText* ForceCaption() { return m_forceCaption; }

    // A click on OK or Cancel, delivered as the button sends it.
    void Click(int id)
    {
        wxWindow* button = FindWindow(id);
        ASSERT_NE(nullptr, button);
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(button);
        button->ProcessWindowEvent(event);
    }

    // Runs the real modal loop; inside it, once the dialog is up, calls during.
    int ShowModalWhile(const std::function<void()>& during)
    {
        CallAfter(during);
        return ShowModal();
    }

    // Runs the dialog, types the texts (nullptr leaves a field as shown) and presses OK; a dialog
    // that OK left open is cancelled. The dialog's result and whether OK left it open.
    std::pair<int, bool> TypeAndPressOk(const char* micrometerText, const char* forceText)
    {
        bool stayedOpen = false;
        const int result = ShowModalWhile([&] {
            if (micrometerText)
                MicrometerField()->ChangeValue(micrometerText);
            if (forceText)
                ForceField()->ChangeValue(forceText);
            Click(wxID_OK);
            stayedOpen = IsModal();
            if (stayedOpen)
                Click(wxID_CANCEL);
        });
        return {result, stayedOpen};
    }
};

// Lets the reading editor run for real, answers its refusals with OK and keeps their texts, and
// fails the test on any other modal dialog (which would otherwise wait for a user under Xvfb).
// A test that lets more dialogs run names them in RunsForReal.
class OnlyTheReadingEditor : public wxModalDialogHook
{
public:
    OnlyTheReadingEditor() { Register(); }
    ~OnlyTheReadingEditor() override { Unregister(); }

    // "caption: message" of each refusal, in order.
    std::vector<std::string> refusals;

protected:
    virtual bool RunsForReal(wxDialog* dialog) const { return dynamic_cast<ChangeReading*>(dialog) != nullptr; }

    int Enter(wxDialog* dialog) override
    {
        if (RunsForReal(dialog))
            return wxID_NONE;
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
        {
            refusals.push_back((box->GetCaption() + ": " + box->GetMessage()).ToStdString());
            return wxID_OK;
        }
        ADD_FAILURE() << "unexpected dialog: " << dialog->GetTitle();
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};
