#include "forms/DialogPlacement.h"

#include <wx/display.h>
#include <wx/toplevel.h>

#include <algorithm>

namespace
{
// One coordinate: centred on [aroundStart, aroundStart + aroundLength), then kept inside
// [areaStart, areaStart + areaLength); the start wins when the length does not fit.
int CentredWithin(int aroundStart, int aroundLength, int length, int areaStart, int areaLength)
{
    const int centred = aroundStart + (aroundLength - length) / 2;
    return std::max(areaStart, std::min(centred, areaStart + areaLength - length));
}
} // namespace

wxPoint CentredWithin(const wxRect& around, const wxSize& size, const wxRect& area)
{
    return wxPoint(CentredWithin(around.x, around.width, size.x, area.x, area.width),
                   CentredWithin(around.y, around.height, size.y, area.y, area.height));
}

void CentreOnMainWindow(wxTopLevelWindow* dialog)
{
    wxWindow* main = dialog->GetParent() ? wxGetTopLevelParent(dialog->GetParent()) : nullptr;
    if (!main)
    {
        dialog->CentreOnScreen();
        return;
    }
    // The display that shows the main window, or the first one when none does.
    dialog->Move(CentredWithin(main->GetScreenRect(), dialog->GetSize(), wxDisplay(main).GetClientArea()));
}
