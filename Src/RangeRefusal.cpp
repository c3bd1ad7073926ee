/*
 * Reads a numeric field's text strictly and decides whether the field may take it. AcceptFieldText
 * reads the text with ReadFieldText and checks it against the range. When the text is refused, it
 * shows the user one message that names the field and its range, then returns false.
 */
#include "RangeRefusal.h"

#include "NumberFormat.h"

#include <wx/msgdlg.h>
#include <wx/numformatter.h>

FieldNumber ReadFieldText(const wxString& text, int decimals)
{
    FieldNumber result;
    TypedNumber typed;
    if (!ParseTypedNumber(text, typed))
        return result;
    result.number = true;
    result.value = typed.value;
    // With decimals 2, "1.234" reports 3 decimals and fails. A whole-number field (decimals 0)
    // fails on any separator at all.
    result.inDecimals = decimals > 0 ? typed.decimals <= static_cast<size_t>(decimals) : !typed.separator;
    return result;
}

bool AcceptFieldText(wxWindow* parent, const wxString& caption, const wxString& text, int decimals, double min,
                     double max)
{
    const FieldNumber number = ReadFieldText(text, decimals);
    // The number flag is tested first: an unparsed text keeps value 0.0, which could lie inside
    // the range.
    const bool inRange = number.number && number.value >= min && number.value <= max;
    if (inRange && number.inDecimals)
        return true;
    // The range as it can be typed: the program's decimal separator, no thousands separator.
    const wxString from = wxNumberFormatter::ToString(min, decimals, wxNumberFormatter::Style_None);
    const wxString to = wxNumberFormatter::ToString(max, decimals, wxNumberFormatter::Style_None);
    wxString message;
    // A number in range that only has too many decimals is refused for those, not rounded.
    if (inRange && decimals > 0)
        message = wxString::Format("%s must be a number from %s to %s with at most %d decimals.", caption, from, to,
                                   decimals);
    else if (inRange)
        message = wxString::Format("%s must be a whole number from %s to %s.", caption, from, to);
    else
        message = wxString::Format("%s must be a number from %s to %s.", caption, from, to);
    // The wording depends on the case: whole-number and decimals messages only when the value is
    // in range.
    wxMessageBox(message, "Validation conflict", wxOK | wxICON_EXCLAMATION, parent);
    return false;
}
