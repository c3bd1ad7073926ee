// Typing into the reading editor's fields with simulated keys: what each field lets through.
#include "ChangeReadingTesting.h"
#include "WindowTesting.h"

#include <wx/uiaction.h>

#include <string>

namespace
{
// The micrometer is a whole, non-negative number; the force a non-negative one with at most two
// decimals. A field that let "-" or "." through would hand back a value the page cannot use.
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
        {"micrometer: no sign, no decimals, no letters", true, "-12.5x3", "1253"},
        {"force: no sign, two decimals at most", false, "-3.456", "3.45"},
        {"micrometer: more than 99999", true, "123456", "12345"},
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
