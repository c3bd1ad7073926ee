#pragma once

#include "Wait.h"

#include <wx/image.h>

class wxWindow;

// What a shown window's client area looks like on the display.
wxImage Capture(wxWindow* window);
