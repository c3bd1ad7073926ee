#include "RangeRefusal.h"

#include <wx/msgdlg.h>
#include <wx/numformatter.h>

bool ParseFieldText(const wxString& text, bool whole, double& value)
{
    value = 0.0;
    if (text.empty())
        return true;
    if (!whole)
        return wxNumberFormatter::FromString(text, &value);
    wxLongLong_t number = 0;
    if (!wxNumberFormatter::FromString(text, &number))
        return false;
    value = static_cast<double>(number);
    return true;
}

bool HasMoreDecimals(const wxString& text, int decimals)
{
    const size_t separator = text.find(wxNumberFormatter::GetDecimalSeparator());
    if (separator == wxString::npos)
        return false;
    if (decimals <= 0)
        return true;
    size_t end = text.length();
    while (end > separator + 1 && text[end - 1] == '0')
        --end;
    return end - separator - 1 > static_cast<size_t>(decimals);
}

bool AcceptFieldText(wxWindow* parent, const wxString& caption, const wxString& text, int decimals, double min,
                     double max)
{
    double value = 0.0;
    const bool number = ParseFieldText(text, false, value);
    const bool inRange = number && value >= min && value <= max;
    const bool inDecimals = !HasMoreDecimals(text, decimals);
    if (inRange && inDecimals && ParseFieldText(text, decimals == 0, value))
        return true;
    const wxString from = wxNumberFormatter::ToString(min, decimals);
    const wxString to = wxNumberFormatter::ToString(max, decimals);
    wxString message;
    // A number in range that only has too many decimals is refused for those, not rounded.
    if (inRange && decimals > 0)
        message = wxString::Format("%s must be a number from %s to %s with at most %d decimals.", caption, from, to,
                                   decimals);
    else if (inRange)
        message = wxString::Format("%s must be a whole number from %s to %s.", caption, from, to);
    else
        message = wxString::Format("%s must be a number from %s to %s.", caption, from, to);
    wxMessageBox(message, "Validation conflict", wxOK | wxICON_EXCLAMATION, parent);
    return false;
}
