// The main window as a user meets it on a desktop (also run under a window manager): a layout that
// follows the frame's size, an "Add Point" label drawn after each change, questions whose Return
// keeps the data, file names that Open lists, grids that show their first row after Open, and
// pictures of the window and the report.
#include "AboutDialog.h"
#include "CloseRequest.h"
#include "HandEntry.h"
#include "ModalTesting.h"
#include "ShellFixture.h"

#include <wx/button.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/filedlg.h>
#include <wx/grid.h>
#include <wx/modalhook.h>
#include <wx/sstream.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/xml/xml.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// GTK's own resize of a top-level window: the program learns of it only from GTK's allocation, as
// of a resize by the window manager when the user drags the border (wxWindow::SetSize instead lays
// the window out at once).
// (GTK's sizes leave out the window manager's decorations; the toolkit's include them.)
extern "C" void gtk_window_resize(void* window, int width, int height);
extern "C" void gtk_window_get_size(void* window, int* width, int* height);

namespace
{
testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new ShellEnvironment);

// Resizing the frame, as the window manager does when the user drags its border (the toolkit
// learns the new size only from the allocation): the pages were sized to the notebook's whole
// client area, tabs included, so the graph's bottom with its axis title lay under the status bar
// until some later relayout. Larger, then smaller, on the shown page and on one shown afterwards.
TEST_F(FrameTest, GraphStaysAboveTheStatusBarAfterResizing)
{
    PumpUntil([] { return false; }, 300);
    const wxSize start = frame->GetSize();
    wxSize gtkStart;
    gtk_window_get_size(frame->GetHandle(), &gtkStart.x, &gtkStart.y);
    for (const wxSize change : {wxSize(200, 150), wxSize(0, 0)})
    {
        const wxSize size = start + change;
        gtk_window_resize(frame->GetHandle(), gtkStart.x + change.x, gtkStart.y + change.y);
        ASSERT_TRUE(PumpUntil([&] { return frame->GetSize() == size; }, 3000)) << "the frame was not resized";
        for (size_t index : {size_t(0), size_t(2)})
        {
            SCOPED_TRACE(index);
            Notebook()->SetSelection(index);
            PumpUntil([] { return false; }, 300);
            const wxRect graph = Page(index)->FindWindow(ID_GRAPH)->GetScreenRect();
            const wxRect bar = frame->GetStatusBar()->GetScreenRect();
            EXPECT_LT(graph.GetBottom(), bar.GetTop()) << "frame " << size.x << " x " << size.y;
            EXPECT_TRUE(Notebook()->GetScreenRect().Contains(graph));
        }
    }
}

// The program's own icon, as the window manager and the task switcher read it from the windows: the
// main window offered none, and the desktop showed its generic icon. A dialog over it shows the same.
TEST_F(FrameTest, WindowsShowTheApplicationIcon)
{
    ASSERT_TRUE(PumpUntil([&] { return !IconsShownForWindow(frame).empty(); }, 3000))
        << "the main window offers the window manager no icon";
    const std::vector<wxSize> icons = IconsShownForWindow(frame);
    EXPECT_NE(std::find(icons.begin(), icons.end(), wxSize(64, 64)), icons.end()) << "not the program's 64 x 64 icon";

    AboutDialog about(frame);
    about.Show();
    EXPECT_TRUE(PumpUntil([&] { return IconsShownForWindow(&about) == icons; }, 3000))
        << "the About dialog offers another icon than its main window";
    about.Hide();
}

// The "Add Point" label typed in offline on the main window: the new label was drawn blank, GTK
// keeping the button at its old width, in some runs only, after the frame had resized every page to
// its whole client area. Each change of the label, a page change and a resize leave the text inside
// the button.
TEST_F(FrameTest, AddPointLabelIsDrawnAfterEveryChange)
{
    QelNormTab* page = Page(0);
    auto* button = wxDynamicCast(page->FindWindow(ID_ADD_POINT), wxButton);
    auto* field = wxDynamicCast(page->FindWindow(ID_MICROMETER), wxTextCtrl);
    ASSERT_TRUE(button && field);
    PumpUntil([] { return false; }, 300);
    wxSize gtkStart;
    gtk_window_get_size(frame->GetHandle(), &gtkStart.x, &gtkStart.y);

    const auto typeIn = [&](int micrometer, double force) {
        ASSERT_TRUE(TypePoint(field, button, micrometer, force)) << "the reading editor did not open";
    };
    const auto resize = [&](int grow) {
        gtk_window_resize(frame->GetHandle(), gtkStart.x + grow, gtkStart.y + grow);
        PumpUntil([] { return false; }, 200);
    };
    const std::vector<LabelStep> steps = {
        {"zero point typed in", [&] { typeIn(1000, 0.5); }, "Add Point (offline)"},
        {"a reading typed in", [&] { typeIn(1100, 0.8); }, "Add Point (offline)"},
        {"another page and back",
         [&] {
             Notebook()->SetSelection(1);
             PumpUntil([] { return false; }, 50);
             Notebook()->SetSelection(0);
         },
         "Add Point (offline)"},
        {"the frame larger", [&] { resize(150); }, "Add Point (offline)"},
        {"the frame smaller", [&] { resize(0); }, "Add Point (offline)"},
        {"File > New", [&] { wxTEST_DIALOG(Command(ID_NEW), ExpectMessage(wxYES)); }, "Add Initial Point (offline)"},
    };
    ExpectLabelDrawnAfterEachStep(button, steps, 4, VANTREL_TEST_OUTPUT_DIR "/desktop-add-point-blank.png");
}

struct QuestionCase
{
    int command;
    const char* caption;
};
const QuestionCase kDiscardQuestions[] = {{wxID_EXIT, "Vantrel"}, {ID_NEW, "New"}, {ID_OPEN, "Load file"}};

// The questions before unsaved data are thrown away took Yes as their default button, so Return
// discarded the data. No is the default; only Yes consents.
TEST_F(FrameTest, DiscardQuestionsDefaultToNo)
{
    Page(0)->SetModified(true);
    for (const QuestionCase& c : kDiscardQuestions)
    {
        SCOPED_TRACE(c.caption);
        MessageSeen seen;
        wxTEST_DIALOG(Command(c.command), ExpectMessage(wxNO, &seen));
        EXPECT_EQ(seen.caption, c.caption);
        EXPECT_TRUE(seen.style & wxNO_DEFAULT);
        EXPECT_TRUE(seen.style & wxYES_NO);
        ASSERT_TRUE(frame);
        EXPECT_TRUE(Page(0)->IsModified());
    }
}

// The same questions shown for real, answered with a real Return key press: the data stay. Only
// under a window manager, which gives the new box the keyboard focus as a desktop does.
TEST_F(FrameTest, ReturnOnTheRealQuestionKeepsTheData)
{
    if (!wxGetEnv("VANTREL_UNDER_WM", nullptr))
        GTEST_SKIP() << "needs a window manager to focus the box";
    Page(0)->SetModified(true);
    Page(0)->SetInitialReading(1000, 0.5);
    for (const QuestionCase& c : kDiscardQuestions)
    {
        SCOPED_TRACE(c.caption);
        const ReturnOnBox answer = PressReturnWhile([&] { Command(c.command); });
        EXPECT_TRUE(answer.pressed) << "the question was not shown";
        EXPECT_FALSE(answer.escapeNeeded) << "Return did not answer the question";
        ASSERT_TRUE(frame) << "Return closed the window";
        EXPECT_TRUE(Page(0)->IsModified());
        EXPECT_EQ(Page(0)->GetCalculation()->m_X0, 1000) << "Return cleared the readings";
    }
}

class DesktopFilesTest : public FolderFrameTest
{
};

struct NameCase
{
    int command;
    const char* typed;
    const char* written;
};

// A name typed without extension must not be written as it is, where Open (which lists "*.xml")
// would not show it. Save adds ".xml", the exports ".csv" and ".pdf"; the overwrite question then guards the
// file that will be written; a name with an extension is kept.
TEST_F(DesktopFilesTest, NamesWithoutExtensionGetTheCommandsOwn)
{
    const NameCase cases[] = {
        {ID_SAVE, "rat7", "rat7.xml"},
        {ID_EXPORT_CSV, "table", "table.csv"},
        {ID_EXPORT_PDF, "report", "report.pdf"},
        {ID_SAVE, "rat8.data", "rat8.data"},
    };
    FillPage(0);
    ASSERT_TRUE(Page(0)->HasResult());
    for (const NameCase& c : cases)
    {
        SCOPED_TRACE(c.typed);
        const bool exports = c.command != ID_SAVE;
        if (exports)
        {
            wxTEST_DIALOG(Command(c.command), ExpectFile(PathOf(c.typed)), ExpectMessage(wxOK));
        }
        else
        {
            wxTEST_DIALOG(Command(c.command), ExpectFile(PathOf(c.typed)));
        }
        EXPECT_TRUE(wxFileName::FileExists(PathOf(c.written)));
        if (wxString(c.typed) != c.written)
        {
            EXPECT_FALSE(wxFileName::Exists(PathOf(c.typed), wxFILE_EXISTS_ANY));
        }

        // Chosen again: the question is about the file with the extension, and No keeps it.
        wxFFile(PathOf(c.written), "w").Write("old");
        MessageSeen seen;
        wxTEST_DIALOG(Command(c.command), ExpectFile(PathOf(c.typed)), ExpectMessage(wxNO, &seen));
        EXPECT_EQ(seen.caption, "Overwrite existing file");
        wxString kept;
        wxFFile(PathOf(c.written)).ReadAll(&kept);
        EXPECT_EQ(kept, "old");
    }
}

const int kWritingCommands[] = {ID_SAVE, ID_EXPORT_CSV, ID_EXPORT_PDF};

// Answers file dialogs with a path and lets every other dialog show for real.
class FileDialogAnswer : public wxModalDialogHook
{
public:
    explicit FileDialogAnswer(const wxString& path) : m_path(path) { Register(); }
    ~FileDialogAnswer() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* files = dynamic_cast<wxFileDialog*>(dialog);
        if (!files)
            return wxID_NONE;
        files->SetPath(m_path);
        PumpUntil([&] { return files->GetPath() == m_path; }, 2000);
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}

private:
    wxString m_path;
};

// The overwrite question took Yes as its default button, so Return replaced the file. No is the
// default; only Yes consents. Under a window manager also with a real Return key on the real box.
TEST_F(DesktopFilesTest, OverwriteQuestionDefaultsToNo)
{
    FillPage(0);
    Notebook()->SetSelection(0);
    ASSERT_TRUE(Page(0)->HasResult());
    const wxString path = PathOf("kept.file");
    wxFFile(path, "w").Write("old");
    const auto kept = [&] {
        wxString text;
        wxFFile(path).ReadAll(&text);
        return text == "old";
    };
    for (const int command : kWritingCommands)
    {
        SCOPED_TRACE(command);
        MessageSeen seen;
        wxTEST_DIALOG(Command(command), ExpectFile(path), ExpectMessage(wxNO, &seen));
        EXPECT_EQ(seen.message, "The export file already exists. Do you want to overwrite it ?");
        EXPECT_TRUE(seen.style & wxNO_DEFAULT);
        EXPECT_TRUE(seen.style & wxYES_NO);
        EXPECT_TRUE(seen.style & wxICON_QUESTION);
        EXPECT_TRUE(kept());
    }
    if (!wxGetEnv("VANTREL_UNDER_WM", nullptr))
        return; // the real key needs a window manager to focus the box
    for (const int command : kWritingCommands)
    {
        SCOPED_TRACE(command);
        const ReturnOnBox answer = PressReturnWhile([&] {
            FileDialogAnswer fileAnswer(path);
            Command(command);
        });
        EXPECT_TRUE(answer.pressed) << "the question was not shown";
        EXPECT_FALSE(answer.escapeNeeded) << "Return did not answer the question";
        EXPECT_TRUE(kept()) << "Return replaced the file";
    }
}

// A grid scrolled down must not stay so after File > Open, hiding X0 and the first readings.
TEST_F(DesktopFilesTest, OpenShowsEveryGridFromItsFirstRow)
{
    for (size_t i = 0; i < 4; ++i)
        FillPage(i);
    const wxString path = PathOf("four.xml");
    wxTEST_DIALOG(Command(ID_SAVE), ExpectFile(path));

    std::vector<wxGrid*> grids;
    for (size_t i = 0; i < 4; ++i)
    {
        auto* grid = wxDynamicCast(Page(i)->FindWindow(ID_READINGS_GRID), wxGrid);
        ASSERT_TRUE(grid);
        // A short grid, as on a small screen, scrolled to its last row.
        grid->SetMaxSize(grid->GetMinSize());
        Page(i)->Layout();
        Page(i)->FindWindow(ID_READINGS_GRID)->GetParent()->Layout();
        grid->Scroll(0, grid->GetNumberRows());
        ASSERT_GT(grid->GetViewStart().y, 0) << "the grid did not scroll";
        grids.push_back(grid);
    }
    wxTEST_DIALOG(Command(ID_OPEN), ExpectFile(path));
    PumpUntil([] { return false; }, 100);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(grids[i]->GetViewStart(), wxPoint(0, 0)) << "page " << i;
        EXPECT_TRUE(grids[i]->IsVisible(0, 0, false)) << "page " << i;
    }
}

// The main window with readings and a result, and the report's page as a reader renders it, as a
// user sees them: the pictures stay in the build folder to look at, and what matters in them is
// checked. On the window's graph: the result heading in the band above the plot, the fitted curve
// and the target pressure line in their colours, and the x axis's title in the band along the
// bottom, clear of the status bar. In the report: its texts, as
// pdftotext reads them, and the graph's curve and target line on the rendered page.
TEST_F(DesktopFilesTest, ScreenshotsOfTheWindowAndTheReport)
{
    FillPage(0);
    ASSERT_TRUE(Page(0)->HasResult());
    Notebook()->SetSelection(0);
    PumpUntil([] { return false; }, 600); // the graph repaints
    // The run under a window manager keeps pictures of its own (both runs may go on at once).
    const wxString suffix = wxGetEnv("VANTREL_UNDER_WM", nullptr) ? "_wm" : "";
    const wxImage window = Capture(frame);
    EXPECT_TRUE(window.SaveFile(VANTREL_TEST_OUTPUT_DIR "/desktop-main-window" + suffix + ".png", wxBITMAP_TYPE_PNG));

    const auto curve = [](int red, int green, int blue) {
        return red < 90 && green > 110 && green < 180 && blue > 200;
    };
    // The target line's label is red too, but far fewer pixels than the line.
    const auto target = [](int red, int green, int blue) { return red > 200 && green < 80 && blue < 80; };
    wxRect graph = Page(0)->FindWindow(ID_GRAPH)->GetScreenRect();
    graph.Offset(-frame->ClientToScreen(wxPoint(0, 0)));
    ASSERT_TRUE(wxRect(window.GetSize()).Contains(graph)) << "the graph is not wholly in the window";
    const wxImage plot = window.GetSubImage(graph);
    const int middle = graph.width / 3; // the texts are centred
    const struct
    {
        const char* what;
        int count;
        int least;
    } windowChecks[] = {
        {"dark pixels of the result heading", DarkPixels(plot.GetSubImage({middle, 0, middle, 22})), 300},
        {"dark pixels of the x axis title", DarkPixels(plot.GetSubImage({middle, graph.height - 12, middle, 12})), 100},
        {"pixels of the fitted curve", CountPixels(plot, curve), 300},
        {"pixels of the target pressure line", CountPixels(plot, target), 800},
    };
    for (const auto& c : windowChecks)
        EXPECT_GE(c.count, c.least) << "the main window's graph shows too few " << c.what;

    const wxString pdf = PathOf("report.pdf");
    wxTEST_DIALOG(Command(ID_EXPORT_PDF), ExpectFile(pdf), ExpectMessage(wxOK));
    ASSERT_TRUE(wxFileName::FileExists(pdf));
    const wxString page = VANTREL_TEST_OUTPUT_DIR "/desktop-report-page" + suffix;
    if (wxFileName::FileExists(page + ".png"))
        wxRemoveFile(page + ".png");
    const std::string command = ("pdftoppm -png -r 100 -f 1 -l 1 -singlefile '" + pdf + "' '" + page + "'").ToStdString();
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    wxImage rendered;
    ASSERT_TRUE(rendered.LoadFile(page + ".png", wxBITMAP_TYPE_PNG));
    EXPECT_GE(CountPixels(rendered, curve), 300) << "the report's graph shows no curve";
    EXPECT_GE(CountPixels(rendered, target), 800) << "the report's graph shows no target pressure line";

    const wxString text = PathOf("report.txt");
    const std::string toText = ("pdftotext -layout '" + pdf + "' '" + text + "'").ToStdString();
    ASSERT_EQ(std::system(toText.c_str()), 0) << toText;
    wxString reportText;
    ASSERT_TRUE(wxFFile(text).ReadAll(&reportText));
    for (const char* expected : {"Vantrel - Normalization report", "Chamber: 1", "1010", "1460", "1105.66", "19.61",
                                 "Normalization preload. Set micrometer to 1296", "Graph"})
        EXPECT_NE(reportText.find(expected), wxString::npos) << "the report does not say \"" << expected << "\"";
}
} // namespace
