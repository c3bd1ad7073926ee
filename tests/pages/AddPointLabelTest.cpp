// The "Add Point" button's label on screen: each change of the label (zero
// point, readings, connection, File > New, another page and back) must leave
// the new text drawn inside the button, with and without a window manager.
#include "HandEntry.h"
#include "PageFixture.h"
#include "WindowTesting.h"

#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/sizer.h>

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

    const auto typeIn = [&](int micrometer, double force) {
        ASSERT_TRUE(TypePoint(Field(), AddPointButton(), micrometer, force)) << "the reading editor did not open";
    };
    const std::vector<LabelStep> steps = {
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
    ExpectLabelDrawnAfterEachStep(button, steps, 6, VANTREL_TEST_OUTPUT_DIR "/add-point-label-blank.png");
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_ALL);
    Capture(m_page).SaveFile(std::getenv("VANTREL_UNDER_WM") ? VANTREL_TEST_OUTPUT_DIR "/add-point-label-wm.png"
                                                             : VANTREL_TEST_OUTPUT_DIR "/add-point-label.png",
                             wxBITMAP_TYPE_PNG);
}
