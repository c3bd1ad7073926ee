#pragma once

#include <wx/dialog.h>

class wxButton;
class wxStaticBitmap;
class wxStaticText;

// Layout of the About dialog: the icon beside the version line, and a "Close" button. Builds the
// controls only; the handlers skip the event until a derived dialog overrides them.
class FBAboutDialog : public wxDialog
{
public:
    FBAboutDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = wxCAPTION);
    ~FBAboutDialog() override;

protected:
    virtual void OnInitDialog(wxInitDialogEvent& event) { event.Skip(); }
    virtual void OnCloseClicked(wxCommandEvent& event) { event.Skip(); }

    wxStaticBitmap* m_bitmap;
    wxStaticText* m_versionLabel;
    wxButton* m_closeButton;
};
