#include "ChangeReading.h"

#include "NumberEntry.h"
#include "RangeRefusal.h"
#include "forms/DialogPlacement.h"

#include <algorithm>
#include <limits>

namespace
{
// A micrometer position is a whole number above 0.
constexpr double kMinMicrometer = 1.0;
constexpr double kMaxMicrometer = 99999.0;
constexpr double kMaxForceMilliNewton = 2000.0;
constexpr double kMaxForceGram = 200.0;
constexpr int kForceDecimals = 2;

template <class Validator> void SetValidatorRange(wxTextCtrl* ctrl, double min, double max)
{
    if (auto* validator = dynamic_cast<Validator*>(ctrl->GetValidator()))
        validator->SetRange(min, max);
}
} // namespace

ChangeReading::ChangeReading(wxWindow* parent, bool forceInMilliNewton)
    : ChangeReadingBase(parent, wxID_ANY, wxT("Change reading"), wxDefaultPosition, wxDefaultSize,
                        wxDEFAULT_DIALOG_STYLE),
      m_micrometer{m_micrometerField, m_micrometerCaption, 0, kMinMicrometer, kMaxMicrometer, kMinMicrometer,
                   wxString()},
      m_force{m_forceField,
              m_forceCaption,
              kForceDecimals,
              0.0,
              forceInMilliNewton ? kMaxForceMilliNewton : kMaxForceGram,
              std::numeric_limits<double>::lowest(),
              wxString()}
{
    NumberValidator<wxFloatingPointValidator<double>> forceValidator(&force, kForceDecimals, wxNUM_VAL_ZERO_AS_BLANK);
    forceValidator.SetRange(m_force.min, m_force.max);
    m_forceField->SetValidator(forceValidator);

    NumberValidator<wxIntegerValidator<double>> micrometerValidator(&micrometer, 0, wxNUM_VAL_ZERO_AS_BLANK);
    micrometerValidator.SetRange(m_micrometer.min, m_micrometer.max);
    m_micrometerField->SetValidator(micrometerValidator);

    m_forceCaption->SetLabel(forceInMilliNewton ? wxT("Force (mN)") : wxT("Force (g)"));
    Fit();
}

void ChangeReading::OnInitDialog(wxInitDialogEvent& event)
{
    // The caller sets the members after construction, so they reach the fields only now.
    TransferDataToWindow();
    AdmitShownValue(m_micrometer);
    AdmitShownValue(m_force);
    CentreOnMainWindow(this);
    event.Skip();
}

void ChangeReading::AdmitShownValue(Field& field)
{
    field.shown = field.ctrl->GetValue();
    double value = 0.0;
    if (ParseFieldText(field.shown, field.decimals == 0, value))
    {
        field.min = std::max(field.lowest, std::min(field.min, value));
        field.max = std::max(field.max, value);
    }
    if (field.decimals > 0)
        SetValidatorRange<wxFloatingPointValidator<double>>(field.ctrl, field.min, field.max);
    else
        SetValidatorRange<wxIntegerValidator<double>>(field.ctrl, field.min, field.max);
}

bool ChangeReading::Validate()
{
    // The toolkit's numeric validators accept anything here and only fail the transfer, which
    // would leave OK doing nothing without a word: say which field is wrong instead. What the field
    // showed at opening is within the range unless it is below the field's lowest (an empty
    // micrometer).
    for (const Field* field : {&m_micrometer, &m_force})
    {
        if (AcceptFieldText(this, field->caption->GetLabel(), field->ctrl->GetValue(), field->decimals, field->min,
                            field->max))
            continue;
        field->ctrl->SetFocus();
        return false;
    }
    return ChangeReadingBase::Validate();
}

bool ChangeReading::TransferDataFromWindow()
{
    const double micrometerBefore = micrometer;
    const double forceBefore = force;
    // A field left as shown keeps the caller's value, unrounded.
    for (const Field* field : {&m_micrometer, &m_force})
    {
        if (field->ctrl->GetValue() == field->shown)
            continue;
        if (!field->ctrl->GetValidator()->TransferFromWindow())
        {
            micrometer = micrometerBefore;
            force = forceBefore;
            return false;
        }
    }
    return true;
}
