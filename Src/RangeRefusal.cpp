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

void ShowRangeRefusal(wxWindow* parent, const wxString& caption, double min, double max, int decimals)
{
    wxMessageBox(wxString::Format("%s must be a number from %s to %s.", caption,
                                  wxNumberFormatter::ToString(min, decimals),
                                  wxNumberFormatter::ToString(max, decimals)),
                 "Validation conflict", wxOK | wxICON_EXCLAMATION, parent);
}
