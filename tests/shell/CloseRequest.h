#pragma once

#include <wx/gdicmn.h>

#include <vector>

class wxTopLevelWindow;

// Asks the window to close as a taskbar's "Close" or a session that logs out does: the window
// manager's WM_DELETE_WINDOW message, sent to the window by another client of the display, so that
// the active window stays as it is. False when the message could not be sent.
bool RequestCloseFromOutside(wxTopLevelWindow* window);

// The sizes of the icons the window offers the window manager and the task switcher
// (_NET_WM_ICON), as another client of the display reads them; empty when it offers none.
std::vector<wxSize> IconsShownForWindow(wxTopLevelWindow* window);
