// The chamber pages of the main window as a user meets them on a desktop (also run under a window
// manager): every page drawn whole when it is shown for the first time, at start, after File > Open
// and after File > New.
#include "ModalTesting.h"
#include "ShellFixture.h"

#include <wx/button.h>
#include <wx/ffile.h>
#include <wx/stattext.h>

#include <vector>

namespace
{
testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new ShellEnvironment);

// The large chamber number at the top left of a page.
wxStaticText* ChamberNumber(QelNormTab* page)
{
    const wxString number = wxString::Format("%d", page->GetChamber());
    std::vector<wxWindow*> windows(page->GetChildren().begin(), page->GetChildren().end());
    for (size_t i = 0; i < windows.size(); ++i)
    {
        if (auto* text = wxDynamicCast(windows[i], wxStaticText); text && text->GetLabel() == number)
            return text;
        for (wxWindow* child : windows[i]->GetChildren())
            windows.push_back(child);
    }
    return nullptr;
}

// What happens to the pages before they are shown.
struct FirstShowing
{
    const char* what;
    int command; // 0: none
};

class PagesOnDesktop : public FolderFrameTest, public testing::WithParamInterface<FirstShowing>
{
protected:
    // A fresh main window in place of the fixture's.
    void NewFrame()
    {
        if (frame)
            frame->Destroy();
        PumpUntil([&] { return !frame; }, 3000);
        FrameTest::SetUp();
    }

    // The command of the case, on a window that has shown only its first page.
    void RunCommand(const wxString& file)
    {
        const int command = GetParam().command;
        if (command == ID_OPEN)
        {
            wxTEST_DIALOG(Command(ID_OPEN), ExpectFile(file));
            ASSERT_EQ(Page(3)->GetFileName(), "four");
        }
        else if (command != 0)
        {
            Command(command);
        }
    }
};

// The chamber number of a page shown for the first time was drawn as a clipped sliver in some runs:
// the hidden page had been laid out with the number measured before GTK applied its large font, so
// the label kept the size of the default font, and stayed so through later page changes. Each
// page, in a new window each round (the fault depends on timing), must show its number and its Add
// Point label whole, at their best size, as GTK has placed them, and its fields where the first
// page has them.
TEST_P(PagesOnDesktop, EveryPageIsDrawnWholeWhenFirstShown)
{
    const wxString file = PathOf("four.xml");
    wxString document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Normalization DateTime=\"2026-12-01 10:00:00\">";
    for (int chamber = 1; chamber <= 4; ++chamber)
        document += ChamberFixture(chamber);
    document += "</Normalization>\n";
    ASSERT_TRUE(wxFFile(file, "w").Write(document));

    const wxString suffix = wxGetEnv("VANTREL_UNDER_WM", nullptr) ? "_wm" : "";
    const int rounds = 4;
    int faults = 0;
    for (int round = 0; round < rounds && faults < 3; ++round)
    {
        if (round > 0)
            NewFrame();
        ASSERT_TRUE(frame);
        PumpUntil([] { return false; }, 100);
        RunCommand(file);
        for (size_t index : {size_t(1), size_t(2), size_t(3), size_t(0)})
        {
            Notebook()->SetSelection(index);
            wxStaticText* number = ChamberNumber(Page(index));
            auto* button = wxDynamicCast(Page(index)->FindWindow(ID_ADD_POINT), wxButton);
            ASSERT_TRUE(number && button);
            wxString fault;
            const auto drawn = [&] {
                fault = TextFault(number, 60);
                if (fault.empty())
                    fault = ButtonLabelFault(button);
                return fault.empty();
            };
            const bool whole = PumpUntil(drawn, 1500);
            // Measured again, the page is laid out as the first one: its fields keep their places.
            for (int id : {int(ID_MICROMETER), 501, 502, 503, 504, 505, 506, 507})
            {
                wxWindow* control = Page(index)->FindWindow(id);
                ASSERT_TRUE(control) << id;
                EXPECT_EQ(control->GetRect(), Page(0)->FindWindow(id)->GetRect())
                    << "round " << round << ", page " << index + 1 << ", window " << id;
            }
            // A picture to look at: the third page as first shown, or the first fault.
            const wxString picture = wxString::Format(VANTREL_TEST_OUTPUT_DIR "/pages-first-shown-%s%s%s.png",
                                                      GetParam().what, whole ? "" : "-fault", suffix);
            if ((whole && round == 0 && index == 2) || (!whole && faults == 0))
                Capture(frame).SaveFile(picture, wxBITMAP_TYPE_PNG);
            if (whole)
                continue;
            ++faults;
            ADD_FAILURE() << "round " << round << ", page " << index + 1 << ": " << fault;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(StartOpenNew, PagesOnDesktop,
                         testing::Values(FirstShowing{"start", 0}, FirstShowing{"open", ID_OPEN},
                                         FirstShowing{"new", ID_NEW}),
                         [](const testing::TestParamInfo<FirstShowing>& info) { return std::string(info.param.what); });
} // namespace
