/*
 * Lays out the About dialog: a menu-sized stock bitmap beside the version text, and a Close button
 * aligned right beneath them, sized to fit and centred. The constructor binds the init-dialog
 * event and the Close button's click to virtual handlers. The destructor unbinds both, the click
 * from the button itself.
 */
#include "forms/FBAboutDialog.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

FBAboutDialog::FBAboutDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                             const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style)
{
    SetSizeHints(wxDefaultSize, wxDefaultSize);

    auto* mainSizer = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_bitmap = new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_DEL_BOOKMARK, wxART_MENU));
    row->Add(m_bitmap, 0, wxEXPAND | wxALL, 5);
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_versionLabel = new wxStaticText(this, wxID_ANY, "Vantrel 1, Version 1.0.1.0");
    // Wrap(-1) leaves the label on a single line.
    m_versionLabel->Wrap(-1);
    column->Add(m_versionLabel, 0, wxALL, 5);
    row->Add(column, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // Proportion 1 with wxEXPAND gives the icon row any height the dialog gains, while the button
    // row keeps its own.
    mainSizer->Add(row, 1, wxEXPAND | wxALL, 15);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_closeButton = new wxButton(this, wxID_ANY, "Close", wxDefaultPosition, wxDefaultSize, 0);
    buttons->Add(m_closeButton, 0, wxALL, 5);
    mainSizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 5);

    SetSizer(mainSizer);
    Layout();
    // Fit sizes the dialog to the sizer's minimum before Centre, so centring uses the final size.
    mainSizer->Fit(this);
    Centre(wxBOTH);

    // Pointers to virtual members: the derived dialog's overrides are called.
    Bind(wxEVT_INIT_DIALOG, &FBAboutDialog::OnInitDialog, this);
    m_closeButton->Bind(wxEVT_BUTTON, &FBAboutDialog::OnCloseClicked, this);
}

FBAboutDialog::~FBAboutDialog()
{
    Unbind(wxEVT_INIT_DIALOG, &FBAboutDialog::OnInitDialog, this);
    m_closeButton->Unbind(wxEVT_BUTTON, &FBAboutDialog::OnCloseClicked, this);
}
