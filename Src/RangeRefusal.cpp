#include "RangeRefusal.h"

#include <wx/msgdlg.h>
#include <wx/numformatter.h>

void ShowRangeRefusal(wxWindow* parent, const wxString& caption, double min, double max, int decimals)
{
    wxMessageBox(wxString::Format("%s must be a number from %s to %s.", caption,
                                  wxNumberFormatter::ToString(min, decimals),
                                  wxNumberFormatter::ToString(max, decimals)),
                 "Validation conflict", wxOK | wxICON_EXCLAMATION, parent);
}
