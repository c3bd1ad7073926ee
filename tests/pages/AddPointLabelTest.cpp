// The "Add Point" button's label on screen: each change of the label (zero
// point, readings, connection, File > New, another page and back) must leave
// the new text drawn inside the button, with and without a window manager.
#include "HandEntry.h"
#include "PageFixture.h"
#include "WindowTesting.h"

#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cstdlib>

namespace
{
// The pages sit in a notebook as in the main window: the notebook, not the
// toolkit's own container, gives each page its place.
class AddPointLabel : public PageFixture
{
protected:
    void MakeNotebook()
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "pages", wxDefaultPosition, wxSize(1100, 800));
        auto* panel = new wxPanel(m_frame);
        auto* notebook = new wxNotebook(panel, wxID_ANY);
        for (int chamber = 1; chamber <= 4; ++chamber)
        {
            auto* page = new QelNormTab(notebook, &m_host, chamber, &m_online, &m_tab);
            notebook->AddPage(page, wxString::Format("Channel %d", chamber), chamber == 1);
            if (chamber == 1)
                m_page = page;
        }
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(notebook, 1, wxEXPAND);
        panel->SetSizerAndFit(sizer);
        auto* frameSizer = new wxBoxSizer(wxVERTICAL);
        frameSizer->Add(panel, 1, wxEXPAND);
        m_frame->SetSizerAndFit(frameSizer);
        m_frame->Show();
        m_notebook = notebook;
    }
    // A click with the mouse, as a user's.
    void Click(wxWindow* window)
    {
        wxUIActionSimulator sim;
        const wxRect rect = window->GetScreenRect();
        sim.MouseMove(rect.GetPosition() + rect.GetSize() / 2);
        Pump([] { return false; }, 30);
        sim.MouseClick();
        Pump([] { return false; }, 30);
    }
    void Online(bool on) { m_online(on); }
    wxNotebook* m_notebook = nullptr;
};
} // namespace

// A label drawn blank: after the zero point was typed in offline, GTK kept the
// button at its old width and never gave the new label widget a place, so
// nothing was drawn, through every later change, while the toolkit believed the
// button fitted its new label.
TEST_F(AddPointLabel, EveryNewLabelIsDrawnInsideTheButton)
{
    // The reading editor must really show.
    m_unexpectedDialogs.Unregister();
    // As the program runs: update-UI rules only for the windows that ask for
    // them.
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
    MakeNotebook();
    wxButton* button = AddPointButton();
    ASSERT_TRUE(Pump([&] { return button->IsShownOnScreen(); }, 5000));
    // The pages' start-up work (it fills the field) has run once an idle pass has
    // gone by.
    Pump([] { return false; }, 200);

    struct Step
    {
        const char* what;
        std::function<void()> action;
        const char* label;
    };
    // The point typed into the real reading editor, opened by a click on the button.
    const auto typeIn = [&](double micrometer, double force) {
        Field()->ChangeValue(wxString::Format("%d", static_cast<int>(micrometer)));
        HandEntry entry(micrometer, force);
        Click(AddPointButton());
        ASSERT_TRUE(Pump([&] { return entry.answered; }, 5000));
    };
    const std::vector<Step> steps = {
        {"zero point typed in offline", [&] { typeIn(1000, 5); }, "Add Point (offline)"},
        {"a reading typed in", [&] { typeIn(1100, 6); }, "Add Point (offline)"},
        {"another page and back",
         [&] {
             m_notebook->ChangeSelection(1);
             Pump([] { return false; }, 20);
             m_notebook->ChangeSelection(0);
         },
         "Add Point (offline)"},
        {"connected", [&] { Online(true); }, "Add Point"},
        {"disconnected", [&] { Online(false); }, "Add Point (offline)"},
        {"File > New", [&] { m_page->ClearAllReadings(); }, "Add Initial Point (offline)"},
        {"connected, no zero point", [&] { Online(true); }, "Add Initial Point"},
        {"zero point online", [&] { m_page->SetInitialReading(1000, 5); }, "Add Point"},
        {"disconnected", [&] { Online(false); }, "Add Point (offline)"},
        {"File > New", [&] { m_page->ClearAllReadings(); }, "Add Initial Point (offline)"},
    };

    // The fault showed in some runs only: many rounds in one run.
    const int rounds = 6;
    int failures = 0;
    for (int round = 0; round < rounds && failures < 3; ++round)
    {
        for (const Step& step : steps)
        {
            step.action();
            // The idle time runs the update-UI rule, as in the application.
            ASSERT_TRUE(Pump([&] { return button->GetLabel() == step.label; }, 3000)) << step.what;
            wxString fault;
            const bool ok = Pump([&] { return (fault = ButtonLabelFault(button)).empty(); }, 1500);
            if (!ok)
            {
                ++failures;
                ADD_FAILURE() << "round " << round << ", " << step.what << ": " << fault;
                Capture(m_page).SaveFile(VANTREL_TEST_OUTPUT_DIR "/add-point-label-blank.png", wxBITMAP_TYPE_PNG);
            }
        }
    }
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_ALL);
    Capture(m_page).SaveFile(std::getenv("VANTREL_UNDER_WM") ? VANTREL_TEST_OUTPUT_DIR "/add-point-label-wm.png"
                                                             : VANTREL_TEST_OUTPUT_DIR "/add-point-label.png",
                             wxBITMAP_TYPE_PNG);
}
