#include "ChangeReading.h"

#include "forms/DialogPlacement.h"

#include <wx/valnum.h>

namespace
{
constexpr double kMaxMicrometer = 99999.0;
constexpr double kMaxForceMilliNewton = 2000.0;
constexpr double kMaxForceGram = 200.0;
constexpr int kForceDecimals = 2;
} // namespace

ChangeReading::ChangeReading(wxWindow* parent, bool forceInMilliNewton)
    : ChangeReadingBase(parent, wxID_ANY, wxT("Change reading"), wxDefaultPosition, wxDefaultSize,
                        wxDEFAULT_DIALOG_STYLE)
{
    wxFloatingPointValidator<double> forceValidator(kForceDecimals, &force, wxNUM_VAL_ZERO_AS_BLANK);
    forceValidator.SetRange(0.0, forceInMilliNewton ? kMaxForceMilliNewton : kMaxForceGram);
    m_forceField->SetValidator(forceValidator);

    // The range also lets 0 through: without it the minimum would be the smallest positive double.
    wxIntegerValidator<double> micrometerValidator(&micrometer, wxNUM_VAL_ZERO_AS_BLANK);
    micrometerValidator.SetRange(0.0, kMaxMicrometer);
    m_micrometerField->SetValidator(micrometerValidator);

    m_forceCaption->SetLabel(forceInMilliNewton ? wxT("Force (mN)") : wxT("Force (g)"));
    Fit();
}

void ChangeReading::OnInitDialog(wxInitDialogEvent& event)
{
    // The caller sets the members after construction, so they reach the fields only now.
    TransferDataToWindow();
    CentreOnMainWindow(this);
    event.Skip();
}

bool ChangeReading::TransferDataFromWindow()
{
    const double micrometerBefore = micrometer;
    const double forceBefore = force;
    if (ChangeReadingBase::TransferDataFromWindow())
        return true;
    micrometer = micrometerBefore;
    force = forceBefore;
    return false;
}
