#pragma once

class wxString;
class wxWindow;

// What a numeric field's text holds, read strictly (ParseTypedNumber): a blank text stands for 0.
struct FieldNumber
{
    bool number = false;     // the text is blank or a plain decimal number
    bool inDecimals = false; // it has at most the field's decimals (a field of whole numbers: no
                             // decimal separator at all); trailing zeros do not count
    double value = 0.0;
};

// Reads the text of a numeric field that shows decimals decimals (0: whole numbers).
FieldNumber ReadFieldText(const wxString& text, int decimals);

// Whether the text of the numeric field captioned caption stands for a number from min to max with
// at most the field's decimals (0: whole numbers). If not, tells the user which field takes what,
// in the one wording every numeric field of a chamber uses, and returns false.
bool AcceptFieldText(wxWindow* parent, const wxString& caption, const wxString& text, int decimals, double min,
                     double max);
