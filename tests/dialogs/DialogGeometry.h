#pragma once
// Where a dialog really lies on the display and whether its buttons show whole: for checks that
// must hold on a bare virtual display and under a window manager alike.
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <string>

class wxDialog;
class wxWindow;

// The window's outer rectangle on the display, decorations included, as the X server has it (not
// as the toolkit last heard of it).
wxRect FrameOnScreen(wxWindow* topLevel);

// Pumps until the shown top-level window has been mapped and has kept its place and size for a
// while (a window manager may move or resize it after mapping).
bool WaitUntilSettled(wxWindow* topLevel);

// Every fault of the dialog's geometry, one a line; empty when all holds: every control at least
// its best size and at least margin pixels inside the dialog's client area (text that touches the
// edge looks cut), at least one button, and the dialog's centre within a few pixels of the centre
// of its parent's top-level window (the main window, also for a dialog opened by a page).
std::string GeometryFaults(wxDialog* dialog, int margin);

// Saves what the display shows of the top-level window (decorations included) as a PNG file in
// the test's output folder; the file's name says whether a window manager ran. False when it
// could not be taken.
bool SaveScreenshot(wxWindow* topLevel, const std::string& name);

// Whether this run has a window manager on its display.
bool UnderWindowManager();
