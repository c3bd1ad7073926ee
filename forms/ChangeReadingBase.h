#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// Form of the reading editor: a micrometer and a force field with their captions, OK and Cancel.
class ChangeReadingBase : public wxDialog
{
public:
    ChangeReadingBase(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                      const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                      long style = wxDEFAULT_DIALOG_STYLE);
    ~ChangeReadingBase() override;

protected:
    wxPanel* m_panel;
    wxStaticText* m_micrometerCaption;
    wxTextCtrl* m_micrometerField;
    wxStaticText* m_forceCaption;
    wxTextCtrl* m_forceField;
    wxStdDialogButtonSizer* m_buttonSizer;
    wxButton* m_buttonSizerOK;
    wxButton* m_buttonSizerCancel;

    // The default only skips the event.
    virtual void OnInitDialog(wxInitDialogEvent& event) { event.Skip(); }
};
