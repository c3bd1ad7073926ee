#pragma once

class wxTopLevelWindow;

// Asks the window to close as a taskbar's "Close" or a session that logs out does: the window
// manager's WM_DELETE_WINDOW message, sent to the window by another client of the display, so that
// the active window stays as it is. False when the message could not be sent.
bool RequestCloseFromOutside(wxTopLevelWindow* window);
