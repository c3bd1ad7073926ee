#pragma once

#include "forms/ChangeReadingBase.h"

// The reading editor: one point (micrometer position and force) typed in or corrected by the user.
// The force is in the unit the caption names; the caller converts to and from mN.
//
//     ChangeReading dialog(page, forceInMilliNewton);
//     dialog.micrometer = 1200;                    // 0 shows as an empty field
//     if (dialog.ShowModal() == wxID_OK) use(dialog.micrometer, dialog.force);
class ChangeReading : public ChangeReadingBase
{
public:
    // forceInMilliNewton: the force field shows mN (0 to 2000) rather than g (0 to 200).
    ChangeReading(wxWindow* parent, bool forceInMilliNewton);

    double micrometer = 0.0; // µm, whole numbers 0 to 99999
    double force = 0.0;      // in the caption's unit, two decimals

private:
    void OnInitDialog(wxInitDialogEvent& event) override;
};
