/*
 * Reads and rewrites the text of numeric fields. TakeFieldText accepts a text only when
 * ReadFieldText finds a number within the field's decimals and from min to max.
 * NumberEntryValidator uses it to move a value into its bound number through the derived class's
 * IsBound, GetNumber and SetNumber. Show formats a number for display, and each constructor binds
 * a focus-loss handler that rewrites an accepted text in that format.
 */
#include "NumberEntry.h"

#include "RangeRefusal.h"

#include <wx/numformatter.h>

#include <cmath>

bool TakeFieldText(const wxString& text, int decimals, double min, double max, double& value)
{
    const FieldNumber number = ReadFieldText(text, decimals);
    // The range test is negated, so a NaN value, which fails every comparison, is refused.
    if (!number.number || !number.inDecimals || !(number.value >= min && number.value <= max))
        return false;
    value = number.value;
    return true;
}

NumberEntryValidator::NumberEntryValidator(int decimals, bool truncate, int style, double min, double max)
    : m_decimals(decimals), m_truncate(truncate), m_style(style), m_min(min), m_max(max)
{
    Bind(wxEVT_KILL_FOCUS, &NumberEntryValidator::OnKillFocus, this);
}

NumberEntryValidator::NumberEntryValidator(const NumberEntryValidator& other)
    : wxValidator(other), m_decimals(other.m_decimals), m_truncate(other.m_truncate), m_style(other.m_style),
      m_min(other.m_min), m_max(other.m_max)
{
    // Binds the handler for this object too, so the copy a Clone makes receives the event itself.
    Bind(wxEVT_KILL_FOCUS, &NumberEntryValidator::OnKillFocus, this);
}

void NumberEntryValidator::SetRange(double min, double max)
{
    m_min = min;
    m_max = max;
}

bool NumberEntryValidator::TransferToWindow()
{
    wxTextEntry* entry = GetTextEntry();
    if (!entry)
        return false;
    // With no bound number the field keeps its text, yet the transfer still succeeds.
    if (IsBound())
        entry->SetValue(Show(GetNumber()));
    return true;
}

bool NumberEntryValidator::TransferFromWindow()
{
    if (!IsBound())
        return true;
    const wxTextEntry* entry = GetTextEntry();
    double value = 0.0;
    if (!entry || !TakeFieldText(entry->GetValue(), m_decimals, m_min, m_max, value))
        return false;
    SetNumber(value);
    return true;
}

wxTextEntry* NumberEntryValidator::GetTextEntry() const
{
    return dynamic_cast<wxTextEntry*>(GetWindow());
}

wxString NumberEntryValidator::Show(double value) const
{
    // A whole-number field shows 2.9 as 2, not 3.
    if (m_truncate)
        value = std::trunc(value);
    if (value == 0.0 && (m_style & wxNUM_VAL_ZERO_AS_BLANK))
        return wxString();
    // In the program's locale, as typed: no thousands separator.
    return wxNumberFormatter::ToString(value, m_decimals, wxNumberFormatter::Style_None);
}

void NumberEntryValidator::OnKillFocus(wxFocusEvent& event)
{
    // Skip lets the toolkit's own focus handling run as well.
    event.Skip();
    wxTextCtrl* field = wxDynamicCast(GetWindow(), wxTextCtrl);
    if (!field)
        return;
    const wxString text = field->GetValue();
    const FieldNumber number = ReadFieldText(text, m_decimals);
    if (!number.number || !number.inDecimals)
        return;
    const wxString shown = Show(number.value);
    // A text already in form, such as "12.50" with 2 decimals, is left untouched.
    if (shown == text)
        return;
    // Writing the text anew is no edit of the user's: the field stays as modified as it was.
    const bool modified = field->IsModified();
    // ChangeValue sends no text-change event, unlike SetValue.
    field->ChangeValue(shown);
    if (modified)
        field->MarkDirty();
}
