#pragma once

class wxTopLevelWindow;

// Centres a dialog on the main window it belongs to (the top-level window of its parent, also
// when the parent is a page inside it), or on the screen when it has no parent. Called just
// before the dialog shows, once its size is final: a window manager honours a position given
// then, while it places a window without one wherever it likes.
void CentreOnMainWindow(wxTopLevelWindow* dialog);
