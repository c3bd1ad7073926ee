#pragma once

#include "Wait.h"

#include <wx/image.h>
#include <wx/string.h>

#include <functional>
#include <vector>

class wxWindow;

// The first of root and the windows below it, level by level, for which match is true; null when
// none is.
wxWindow* FindInTree(wxWindow* root, const std::function<bool(wxWindow*)>& match);

// What a shown window's client area looks like on the display.
wxImage Capture(wxWindow* window);

// How many pixels of the image the test picks by their colour.
int CountPixels(const wxImage& image, const std::function<bool(int red, int green, int blue)>& picks);
// How many are as dark as drawn text.
int DarkPixels(const wxImage& image);

class wxButton;
class wxStaticText;
class wxTextCtrl;

// Replaces a shown field's text as a user does: the field takes the focus, its text is selected,
// and the new text is typed with the keys, or pasted from the clipboard where the field's keys
// would not let it through. False when the field did not take the focus or the clipboard could not
// be opened. The field may still be taking the keys when it returns: wait for its value.
bool EnterText(wxTextCtrl* field, const wxString& text, bool paste);

// Why a shown button's label is not drawn inside it on the screen, or empty when it is: GTK must
// give the button the width the toolkit gave it and the label widget a place inside it, and the
// button's picture must hold the dark pixels of its text. (GTK is looked up at run time, so no GTK
// headers are needed.)
wxString ButtonLabelFault(wxButton* button);

// Why a shown static text is not drawn whole on the screen, or empty when it is: the toolkit must
// give it its best size, GTK the same size, and its picture must hold at least minDark dark pixels.
wxString TextFault(wxStaticText* text, int minDark);

// One change of a button's label: what is done, and the label it leaves.
struct LabelStep
{
    const char* what;
    std::function<void()> action;
    const char* label;
};

// Runs the steps rounds times (the fault shows in some runs only); after each, the button must
// carry the step's label, drawn inside it. No new round starts after three faults, since a blank
// label stays blank; the first fault's picture of the button's parent goes to picture.
void ExpectLabelDrawnAfterEachStep(wxButton* button, const std::vector<LabelStep>& steps, int rounds,
                                   const wxString& picture);
