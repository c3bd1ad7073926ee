#pragma once

#include "forms/ChangeReadingBase.h"

// The reading editor: one point (micrometer position and force) typed in or corrected by the user.
// The force is in the unit the caption names; the caller converts to and from mN.
//
//     ChangeReading dialog(page, forceInMilliNewton);
//     dialog.micrometer = 1200;                    // 0 shows as an empty field
//     if (dialog.ShowModal() == wxID_OK) use(dialog.micrometer, dialog.force);
//
// A field left as it was shown hands back exactly the value the caller wrote (a measured -0.3012
// mN stays -0.3012, not the -0.30 it shows), so changing only the micrometer of a point the
// instrument measured always works; each field's range reaches up to the value it opened with.
// The micrometer is never taken below 1: an empty field or 0 is no position, whatever it opened
// with, while an empty force is a force of 0. The dialog opens with the micrometer's text
// selected, so that what is typed replaces it.
class ChangeReading : public ChangeReadingBase
{
public:
    // forceInMilliNewton: the force field shows mN (0 to 2000) rather than g (0 to 200).
    ChangeReading(wxWindow* parent, bool forceInMilliNewton);

    double micrometer = 0.0; // µm, whole numbers 1 to 99999 (0 shows as an empty field)
    double force = 0.0;      // in the caption's unit, two decimals

    // A field outside its range, or with more decimals than it shows, refuses OK with a message
    // that names the field and its range.
    bool Validate() override;
    // All or nothing: when a field is refused, neither member changes (the fields' validators
    // check while they transfer, field by field).
    bool TransferDataFromWindow() override;

private:
    // One of the two fields: its range for typed values, the least value it keeps when left as
    // shown, and what it showed and stood for when the dialog opened.
    struct Field
    {
        wxTextCtrl* ctrl;
        wxStaticText* caption;
        int decimals;
        double min;
        double max;
        double lowest;
        wxString shown = wxString();
        double opened = 0.0;
    };

    void OnInitDialog(wxInitDialogEvent& event) override;
    // Notes what the field shows now and the value it stands for, widens the field's range up to
    // that value and passes the range to its validator.
    void AdmitShownValue(Field& field, double value);

    Field m_micrometer;
    Field m_force;
};
