// Typing into the reading editor's fields with simulated keys: what each field lets through.
#include "ChangeReadingTesting.h"
#include "WindowTesting.h"

#include <wx/uiaction.h>

#include <string>

namespace
{
// The micrometer is a whole, non-negative number; the force a non-negative one. A field that let
// "-" or letters through would hand back a value the page cannot use; one that held back a digit,
// or a decimal separator or decimal the range or the field's decimals do not take, would hand back
// another number than the one typed (OK refuses those instead).
TEST(ChangeReadingTyping, FieldsLetOnlyTheirNumbersThrough)
{
    OnlyTheReadingEditor hook;
    const struct
    {
        const char* name;
        bool micrometerField;
        const char* typed;
        const char* shown;
    } cases[] = {
        {"micrometer: no sign, no letters, one separator", true, "-12.5x3.", "12.53"},
        {"force: no sign, one decimal separator, every digit", false, "-3.4.56", "3.456"},
        {"micrometer: every digit, also beyond 99999", true, "123456", "123456"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ProbedChangeReading dialog(nullptr, true);
        std::string shown;
        dialog.ShowModalWhile([&] {
            wxTextCtrl* field = c.micrometerField ? dialog.MicrometerField() : dialog.ForceField();
            field->SetFocus();
            PumpUntil([&] { return wxWindow::FindFocus() == field; }, 2000);
            wxUIActionSimulator().Text(c.typed);
            PumpUntil([] { return false; }, 300);
            shown = field->GetValue().ToStdString();
            dialog.Click(wxID_CANCEL);
        });
        EXPECT_EQ(c.shown, shown);
    }
}
} // namespace
