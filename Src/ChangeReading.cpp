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
} // namespace

ChangeReading::ChangeReading(wxWindow* parent, bool forceInMilliNewton)
    : ChangeReadingBase(parent, wxID_ANY, wxT("Change reading"), wxDefaultPosition, wxDefaultSize,
                        wxDEFAULT_DIALOG_STYLE),
      m_micrometer{m_micrometerField, m_micrometerCaption, 0, kMinMicrometer, kMaxMicrometer, kMinMicrometer},
      m_force{m_forceField,
              m_forceCaption,
              kForceDecimals,
              0.0,
              forceInMilliNewton ? kMaxForceMilliNewton : kMaxForceGram,
              std::numeric_limits<double>::lowest()}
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
    AdmitShownValue(m_micrometer, micrometer);
    AdmitShownValue(m_force, force);
    // What is typed first replaces the micrometer shown, as in any dialog that opens with a value.
    m_micrometerField->SetFocus();
    m_micrometerField->SelectAll();
    CentreOnMainWindow(this);
    event.Skip();
}

void ChangeReading::AdmitShownValue(Field& field, double value)
{
    field.shown = field.ctrl->GetValue();
    field.opened = value;
    // What the field opened with may be typed again, also beyond the field's own range.
    field.max = std::max(field.max, value);
    if (auto* validator = dynamic_cast<NumberEntryValidator*>(field.ctrl->GetValidator()))
        validator->SetRange(field.min, field.max);
}

bool ChangeReading::Validate()
{
    // The fields' validators accept anything here and only fail the transfer, which
    // would leave OK doing nothing without a word: say which field is wrong instead. A field left
    // as it was shown keeps the caller's value (a measured force may be slightly negative, which
    // no one types), unless that is below the field's lowest (an empty micrometer).
    for (const Field* field : {&m_micrometer, &m_force})
    {
        const wxString text = field->ctrl->GetValue();
        if (text == field->shown && field->opened >= field->lowest)
            continue;
        if (AcceptFieldText(this, field->caption->GetLabel(), text, field->decimals, field->min, field->max))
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
