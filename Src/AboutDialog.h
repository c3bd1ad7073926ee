#pragma once

#include "forms/FBAboutDialog.h"

// Help > About: the application icon beside the product and version line.
class AboutDialog : public FBAboutDialog
{
public:
    // parent must not be null.
    explicit AboutDialog(wxWindow* parent);

protected:
    void OnInitDialog(wxInitDialogEvent& event) override;
    void OnCloseClicked(wxCommandEvent& event) override;
};
