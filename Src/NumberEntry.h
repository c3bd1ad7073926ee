#pragma once

#include <wx/textctrl.h>
#include <wx/validate.h>
#include <wx/valnum.h>

#include <limits>
#include <type_traits>

// The value a numeric field's text gives when it is taken: true, and value, when the text is blank
// (0) or a plain decimal number (ReadFieldText) with at most the field's decimals, from min to max.
bool TakeFieldText(const wxString& text, int decimals, double min, double max, double& value);

// The validator of a numeric field, bound to a number: the field shows the number with its
// decimals (0 blank where the style has wxNUM_VAL_ZERO_AS_BLANK) and keeps exactly what is typed or
// pasted, every key of it, with no key filter (keys with Alt, Ctrl or Meta go on to menus and
// accelerators as from any field). The text is read strictly where the value is taken
// (TransferFromWindow, TakeFieldText), never through the toolkit's reading, which takes the
// locale's thousands separator out and makes "1,5" the number 15. Leaving the field writes a number
// within its decimals anew (12.5 as 12.50, "0,5" as 0.50); anything else stays as typed, so that it
// is refused as the user sees it rather than rounded or blanked.
class NumberEntryValidator : public wxValidator
{
public:
    void SetRange(double min, double max);

    // Nothing to judge before the transfer, which judges the range and the decimals.
    bool Validate(wxWindow*) override { return true; }
    bool TransferToWindow() override;
    // False, and the number unchanged, when the text is no number of the field within its range.
    bool TransferFromWindow() override;

protected:
    // decimals: those the field shows and takes (0 for whole numbers); truncate: a whole-number
    // field shows its number cut toward zero rather than rounded.
    NumberEntryValidator(int decimals, bool truncate, int style, double min, double max);
    NumberEntryValidator(const NumberEntryValidator& other);

    // The bound number, when there is one.
    virtual bool IsBound() const = 0;
    virtual double GetNumber() const = 0;
    virtual void SetNumber(double value) = 0;

private:
    wxTextEntry* GetTextEntry() const;
    wxString Show(double value) const;
    void OnKillFocus(wxFocusEvent& event);

    int m_decimals;
    bool m_truncate;
    int m_style;
    double m_min;
    double m_max;
};

// A NumberEntryValidator with the binding of the toolkit's numeric validator Toolkit
// (wxIntegerValidator<T> or wxFloatingPointValidator<T>): a number of type T.
template <class Toolkit> class NumberValidator : public NumberEntryValidator
{
public:
    using ValueType = typename Toolkit::ValueType;
    static constexpr bool Whole = !std::is_base_of_v<wxFloatingPointValidatorBase, Toolkit>;

    // decimals: those the field shows and takes (0 for whole numbers); style: the toolkit's.
    NumberValidator(ValueType* value, int decimals, int style)
        : NumberEntryValidator(Whole ? 0 : decimals, Whole, style,
                               static_cast<double>(std::numeric_limits<ValueType>::lowest()),
                               static_cast<double>(std::numeric_limits<ValueType>::max())),
          m_value(value)
    {
    }

    wxObject* Clone() const override { return new NumberValidator(*this); }

private:
    bool IsBound() const override { return m_value != nullptr; }
    double GetNumber() const override { return static_cast<double>(*m_value); }
    void SetNumber(double value) override { *m_value = static_cast<ValueType>(value); }

    ValueType* m_value;
};
