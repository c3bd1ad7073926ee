#include "NumberEntry.h"

#include "RangeRefusal.h"

#include <wx/numformatter.h>

bool IsNumberKey(const wxString& text, long pos, wxUniChar key, bool negative)
{
    const bool signFirst = !text.empty() && text[0] == '-';
    // Nothing goes in front of a sign.
    if (pos == 0 && signFirst)
        return false;
    if (key >= '0' && key <= '9')
        return true;
    if (key == '-')
        return negative && pos == 0;
    if (key == wxNumberFormatter::GetDecimalSeparator())
        // Also in a field of whole numbers: dropped, it would make 12.5 the number 125.
        return text.find(key) == wxString::npos;
    return false;
}

bool IsNumberInDecimals(const wxString& text, int decimals)
{
    double value = 0.0;
    return ParseFieldText(text, decimals == 0, value) && !HasMoreDecimals(text, decimals);
}
