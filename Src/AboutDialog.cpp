#include "AboutDialog.h"

#include "SystemSounds.h"
#include "forms/DialogPlacement.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/log.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace
{
const char* const kProductName = "Vantrel";
const int kProductNumber = 1;
const int kVersion[4] = {1, 0, 8, 0};
} // namespace

AboutDialog::AboutDialog(wxWindow* parent)
    : FBAboutDialog(parent, wxID_ANY, "About Vantrel", wxDefaultPosition, wxDefaultSize, wxCAPTION)
{
    wxASSERT(parent != nullptr);
    // An icon that cannot be read leaves the control empty; the dialog opens all the same.
    wxLogNull quiet;
    m_bitmap->SetBitmap(wxBitmap(GetIconFileName(), wxBITMAP_TYPE_ANY));
    // Escape closes it as "Close" does, as it closes every dialog of the desktop.
    SetEscapeId(m_closeButton->GetId());
    // The layout was made for the placeholder image: make room for the icon.
    GetSizer()->Fit(this);
    Centre(wxBOTH);
}

void AboutDialog::OnInitDialog(wxInitDialogEvent& event)
{
    m_versionLabel->SetLabel(wxString::Format("%s %d, Version %d.%d.%d.%d", kProductName, kProductNumber,
                                              kVersion[0], kVersion[1], kVersion[2], kVersion[3]));
    // The line is longer than the layout's placeholder: the dialog grows to keep its margins.
    GetSizer()->Fit(this);
    CentreOnMainWindow(this);
    event.Skip();
}

void AboutDialog::OnCloseClicked(wxCommandEvent& event)
{
    EndModal(0);
    event.Skip();
}
