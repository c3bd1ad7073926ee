/*
 * Builds the reading editor's layout: a panel holding a two-by-two grid of captions and fields,
 * then OK and Cancel buttons, all sized to fit and centred. The init-dialog event goes to the
 * virtual OnInitDialog, bound in the constructor and unbound in the destructor, so a derived
 * dialog that overrides it receives the event.
 */
#include "forms/ChangeReadingBase.h"

ChangeReadingBase::ChangeReadingBase(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                     const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style)
{
    SetSizeHints(wxDefaultSize, wxDefaultSize);

    auto* dialogSizer = new wxBoxSizer(wxVERTICAL);
    m_panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    auto* panelSizer = new wxBoxSizer(wxVERTICAL);

    // Two rows by two columns, filled row by row, so each caption sits left of its own field.
    auto* grid = new wxGridSizer(2, 2, 0, 0);
    m_micrometerCaption = new wxStaticText(m_panel, wxID_ANY, wxT("Micrometer"));
    grid->Add(m_micrometerCaption, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_micrometerField = new wxTextCtrl(m_panel, wxID_ANY, wxEmptyString);
    grid->Add(m_micrometerField, 0, wxALL, 5);
    m_forceCaption = new wxStaticText(m_panel, wxID_ANY, wxT("Force"));
    grid->Add(m_forceCaption, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_forceField = new wxTextCtrl(m_panel, wxID_ANY, wxEmptyString);
    grid->Add(m_forceField, 0, wxALL, 5);
    panelSizer->Add(grid, 0, wxALL, 10);

    // Empty labels: the toolkit's stock labels show.
    m_buttonSizer = new wxStdDialogButtonSizer();
    m_buttonSizerOK = new wxButton(m_panel, wxID_OK);
    m_buttonSizerOK->SetDefault(); // Return in a field presses OK
    m_buttonSizer->AddButton(m_buttonSizerOK);
    m_buttonSizerCancel = new wxButton(m_panel, wxID_CANCEL);
    m_buttonSizer->AddButton(m_buttonSizerCancel);
    // Realize arranges the added buttons in the platform's order, so it must come after both
    // AddButton calls.
    m_buttonSizer->Realize();
    panelSizer->Add(m_buttonSizer, 0, wxALL, 10);

    m_panel->SetSizer(panelSizer);
    m_panel->Layout();
    // The panel is fitted to its own sizer before it joins the dialog's sizer, so the dialog's fit
    // below sees the panel's real minimum size.
    panelSizer->Fit(m_panel);
    dialogSizer->Add(m_panel, 1, wxEXPAND | wxALL, 5);
    SetSizer(dialogSizer);
    Layout();
    dialogSizer->Fit(this);
    Centre(wxBOTH);

    // A pointer to a virtual member is bound, so a derived dialog's override receives the event.
    Bind(wxEVT_INIT_DIALOG, &ChangeReadingBase::OnInitDialog, this);
}

ChangeReadingBase::~ChangeReadingBase()
{
    // The derived part is gone by now: no init-dialog event may reach its handler.
    Unbind(wxEVT_INIT_DIALOG, &ChangeReadingBase::OnInitDialog, this);
}
