// Typing into the reading editor's fields with simulated keys: what each field shows.
#include "ChangeReadingTesting.h"
#include "WindowTesting.h"

#include <wx/uiaction.h>

#include <string>

namespace
{
// A field shows exactly what is typed, every key of it: a field that held back a sign, a letter,
// a blank, a comma or a second separator would show, and hand back, another number than the one
// typed (OK refuses what is no number instead). The micrometer's text is selected when the editor
// opens, so that the first keys replace it rather than join it; the force's is typed into after a
// click leaves it as the user sees it.
TEST(ChangeReadingTyping, FieldsShowEveryKeyTyped)
{
    OnlyTheReadingEditor hook;
    const struct
    {
        const char* name;
        bool micrometerField;
        const char* typed;
    } cases[] = {
        {"micrometer: sign, letters, two separators", true, "-12.5x3."},
        {"micrometer: a decimal comma and a blank", true, "1,5 0"},
        {"micrometer: every digit, also beyond 99999", true, "123456"},
        {"force: sign, two separators", false, "-3.4.56"},
        {"force: a decimal comma", false, "1,25"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ProbedChangeReading dialog(nullptr, true);
        dialog.micrometer = 600;
        std::string shown;
        dialog.ShowModalWhile([&] {
            wxTextCtrl* field = c.micrometerField ? dialog.MicrometerField() : dialog.ForceField();
            // The micrometer has the keyboard when the editor opens; the force is reached with Tab.
            PumpUntil([&] { return wxWindow::FindFocus() == dialog.MicrometerField(); }, 2000);
            if (!c.micrometerField)
                wxUIActionSimulator().Char(WXK_TAB);
            PumpUntil([&] { return wxWindow::FindFocus() == field; }, 2000);
            wxUIActionSimulator().Text(c.typed);
            PumpUntil([&] { return field->GetValue() == c.typed; }, 2000);
            shown = field->GetValue().ToStdString();
            dialog.Click(wxID_CANCEL);
        });
        EXPECT_EQ(c.typed, shown);
    }
}
} // namespace
