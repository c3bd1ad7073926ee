#pragma once

#include "Wait.h"

#include <wx/image.h>

class wxWindow;

// What a shown window's client area looks like on the display.
wxImage Capture(wxWindow* window);

class wxButton;

// Why a shown button's label is not drawn inside it on the screen, or empty when it is: GTK must
// give the button the width the toolkit gave it and the label widget a place inside it, and the
// button's picture must hold the dark pixels of its text. (GTK is looked up at run time, so no GTK
// headers are needed.)
wxString ButtonLabelFault(wxButton* button);
