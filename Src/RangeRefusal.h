#pragma once

class wxString;
class wxWindow;

// The number a numeric field's text stands for, read as the toolkit's numeric validators read it:
// a whole number when whole is set, any number otherwise; an empty field stands for 0. False when
// the text is not such a number.
bool ParseFieldText(const wxString& text, bool whole, double& value);

// Tells the user that the field captioned caption takes only numbers from min to max (shown with
// the field's decimals), in the one wording every numeric field of a chamber uses.
void ShowRangeRefusal(wxWindow* parent, const wxString& caption, double min, double max, int decimals);
