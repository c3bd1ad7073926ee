#pragma once

#include <wx/image.h>

#include <functional>

class wxWindow;

// Runs the event loop until done holds or the time runs out; returns done's last answer.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs);

// What a shown window's client area looks like on the display.
wxImage Capture(wxWindow* window);
