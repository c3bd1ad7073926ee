#pragma once

class wxString;
class wxWindow;

// The number a numeric field's text stands for, read as the toolkit's numeric validators read it:
// a whole number when whole is set, any number otherwise; an empty field stands for 0. False when
// the text is not such a number.
bool ParseFieldText(const wxString& text, bool whole, double& value);

// Whether a numeric field's text has more decimals than the field takes (any decimal separator in
// a field of whole numbers; trailing zeros do not count, so 1.500 has one).
bool HasMoreDecimals(const wxString& text, int decimals);

// Whether the text of the numeric field captioned caption stands for a number from min to max with
// at most the field's decimals (0: whole numbers). If not, tells the user which field takes what,
// in the one wording every numeric field of a chamber uses, and returns false.
bool AcceptFieldText(wxWindow* parent, const wxString& caption, const wxString& text, int decimals, double min,
                     double max);
