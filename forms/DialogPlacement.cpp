#include "forms/DialogPlacement.h"

#include <wx/toplevel.h>

void CentreOnMainWindow(wxTopLevelWindow* dialog)
{
    wxWindow* main = dialog->GetParent() ? wxGetTopLevelParent(dialog->GetParent()) : nullptr;
    if (!main)
    {
        dialog->CentreOnScreen();
        return;
    }
    const wxRect around = main->GetScreenRect();
    const wxSize size = dialog->GetSize();
    dialog->Move(around.x + (around.width - size.x) / 2, around.y + (around.height - size.y) / 2);
}
