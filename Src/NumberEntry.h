#pragma once

#include <wx/textctrl.h>
#include <wx/valnum.h>

#include <type_traits>

// Whether a key typed into a numeric field can be part of a number there: a digit, one decimal
// separator (a field of whole numbers refuses the value when it is taken), a minus sign at the
// front where the field takes negative numbers. text is the field's text with the selection the
// key replaces already removed, pos where the key goes in.
bool IsNumberKey(const wxString& text, long pos, wxUniChar key, bool negative);

// A text of a numeric field's that its validator writes anew when the field is left: a number
// with at most the field's decimals (12.5 shows as 12.50 in a field of two), whatever its range.
bool IsNumberInDecimals(const wxString& text, int decimals);

// The toolkit's numeric validator (Toolkit is wxIntegerValidator<T> or wxFloatingPointValidator<T>)
// with the same binding, range and display, but every key that can be part of a number reaches the
// field, whatever number it makes: the toolkit's own key filter drops keys that would leave the
// range or go past the field's decimals, so that another number than the one typed is taken. The
// range and the decimals are judged where the field's value is taken. Leaving the field writes
// only a number within the field's decimals anew; anything else stays as typed, so that it is
// refused as the user sees it rather than rounded or blanked. Keys with Alt, Ctrl or Meta are never
// held back: menu mnemonics and accelerators work from the field.
template <class Toolkit> class NumberValidator : public Toolkit
{
public:
    using ValueType = typename Toolkit::ValueType;

    // decimals: those the field shows and takes (0 for whole numbers).
    NumberValidator(ValueType* value, int decimals, int style)
        : Toolkit(MakeToolkit(value, decimals, style)), m_decimals(decimals)
    {
        this->Bind(wxEVT_CHAR, &NumberValidator::OnChar, this);
    }
    NumberValidator(const NumberValidator& other) : Toolkit(other), m_decimals(other.m_decimals)
    {
        this->Bind(wxEVT_CHAR, &NumberValidator::OnChar, this);
    }

    wxObject* Clone() const override { return new NumberValidator(*this); }

protected:
    // Every key the handler below lets pass is taken.
    bool IsCharOk(const wxString&, int, wxChar) const override { return true; }

    wxString NormalizeString(const wxString& text) const override
    {
        return IsNumberInDecimals(text, m_decimals) ? Toolkit::NormalizeString(text) : text;
    }

private:
    static Toolkit MakeToolkit(ValueType* value, int decimals, int style)
    {
        if constexpr (std::is_base_of_v<wxFloatingPointValidatorBase, Toolkit>)
            return Toolkit(decimals, value, style);
        else
            return Toolkit(value, style);
    }

    // Runs before the toolkit's own key filter, which lets everything pass.
    void OnChar(wxKeyEvent& event)
    {
        event.Skip();
        if (event.GetModifiers() & (wxMOD_ALT | wxMOD_CONTROL | wxMOD_META))
            return;
        const int key = event.GetUnicodeKey();
        wxTextEntry* entry = this->GetTextEntry();
        if (key == WXK_NONE || key < WXK_SPACE || key == WXK_DELETE || !entry)
            return;
        wxString text = entry->GetValue();
        long pos = entry->GetInsertionPoint();
        long from = 0, to = 0;
        entry->GetSelection(&from, &to);
        if (from < to)
        {
            text.erase(from, to - from);
            pos = from;
        }
        if (!IsNumberKey(text, pos, key, this->CanBeNegative()))
        {
            if (!wxValidator::IsSilent())
                wxBell();
            event.Skip(false);
        }
    }

    int m_decimals;
};
