#pragma once

class wxString;
class wxWindow;

// Tells the user that the field captioned caption takes only numbers from min to max (shown with
// the field's decimals), in the one wording every numeric field of a chamber uses.
void ShowRangeRefusal(wxWindow* parent, const wxString& caption, double min, double max, int decimals);
