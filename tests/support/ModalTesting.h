#pragma once
// Modal dialogs answered in tests: include this instead of <wx/testing.h>.
//
//     MessageSeen seen;
//     wxTEST_DIALOG(frame->ProcessCommand(id), ExpectFile(path), ExpectMessage(wxYES, &seen));
//     EXPECT_EQ(seen.caption, "Overwrite existing file");
#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <functional>

#include "WindowTesting.h"

class wxModalExpectation;

// Reports unmet and unexpected dialogs to GoogleTest, and answers an unexpected dialog with Cancel
// instead of showing it (which would hang the test).
#include <wx/testing.h>
class GTestModalHook : public wxTestingModalHook
{
public:
    GTestModalHook(const char* file = nullptr, int line = 0, const char* func = nullptr)
        : wxTestingModalHook(file, line, func)
    {
    }

protected:
    int Enter(wxDialog* dialog) override
    {
        const int result = wxTestingModalHook::Enter(dialog);
        return result == wxID_NONE ? wxID_CANCEL : result;
    }
    void ReportFailure(const wxString& message) override { ADD_FAILURE() << message.ToStdString(); }
};
#undef wxTEST_DIALOG_HOOK_CLASS
#define wxTEST_DIALOG_HOOK_CLASS GTestModalHook

// What a message box showed.
struct MessageSeen
{
    wxString caption;
    wxString message;
    wxString extended; // the text beneath the message
    long style = 0;
    bool hasParent = false;
};

// A message box answered with answer (wxYES, wxNO, wxOK); what it showed goes to seen.
class ExpectMessage : public wxExpectModalBase<wxMessageDialog, ExpectMessage>
{
public:
    explicit ExpectMessage(int answer, MessageSeen* seen = nullptr) : m_answer(answer), m_seen(seen) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        if (m_seen)
        {
            m_seen->caption = dialog->GetCaption();
            m_seen->message = dialog->GetMessage();
            m_seen->extended = dialog->GetExtendedMessage();
            m_seen->style = dialog->GetMessageDialogStyle();
            m_seen->hasParent = dialog->GetParent() != nullptr;
        }
        switch (m_answer)
        {
        case wxYES:
            return wxID_YES;
        case wxNO:
            return wxID_NO;
        case wxOK:
            return wxID_OK;
        default:
            return wxID_CANCEL;
        }
    }

private:
    int m_answer;
    MessageSeen* m_seen;
};

// What a file dialog showed.
struct FileDialogSeen
{
    wxString message;
    wxString wildcard;
    long style = 0;
};

// A file dialog answered with OK and the path. GTK applies SetPath asynchronously: pump until the
// dialog gives the path back.
class ExpectFile : public wxExpectModalBase<wxFileDialog, ExpectFile>
{
public:
    explicit ExpectFile(const wxString& path, FileDialogSeen* seen = nullptr, int answer = wxID_OK)
        : m_path(path), m_seen(seen), m_answer(answer)
    {
    }
    // Runs then once the user has chosen, before the answer reaches the command (to make the file
    // system or the pages change under it).
    ExpectFile Then(std::function<void()> then) const
    {
        ExpectFile e(*this);
        e.m_then = std::move(then);
        return e;
    }

protected:
    int OnInvoked(wxFileDialog* dialog) const override
    {
        if (m_seen)
        {
            m_seen->message = dialog->GetMessage();
            m_seen->wildcard = dialog->GetWildcard();
            m_seen->style = dialog->GetWindowStyle();
        }
        if (m_answer == wxID_OK)
        {
            dialog->SetPath(m_path);
            PumpUntil([&] { return dialog->GetPath() == m_path; }, 2000);
        }
        if (m_then)
            m_then();
        return m_answer;
    }

private:
    wxString m_path;
    FileDialogSeen* m_seen;
    int m_answer;
    std::function<void()> m_then;
};
