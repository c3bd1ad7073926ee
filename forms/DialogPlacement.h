#pragma once

#include <wx/gdicmn.h>

class wxTopLevelWindow;

// Centres a dialog on the main window it belongs to (the top-level window of its parent, also
// when the parent is a page inside it), or on the screen when it has no parent. Called just
// before the dialog shows, once its size is final: a window manager honours a position given
// then, while it places a window without one wherever it likes. The dialog stays wholly on the
// display that shows the main window, also when the main window lies partly off it.
void CentreOnMainWindow(wxTopLevelWindow* dialog);

// Where a window of the given size goes: centred on around, then moved as little as it takes to
// lie wholly inside area (a display's usable part). A window larger than the area keeps its top
// left corner there, so its title bar and first controls stay reachable.
wxPoint CentredWithin(const wxRect& around, const wxSize& size, const wxRect& area);
