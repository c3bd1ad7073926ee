// The chamber pages of the main window as a user meets them on a desktop (also run under a window
// manager): every page drawn whole when it is shown for the first time, at start, after File > Open
// and after File > New; File > Open, File > New and closing while a page takes a reading from the
// instrument; and readings taken one after another by Return in the micrometer field.
#include "CloseRequest.h"
#include "HidSimulator.h"
#include "ModalTesting.h"
#include "ShellFixture.h"
#include "TimerDialog.h"

#include <wx/button.h>
#include <wx/ffile.h>
#include <wx/grid.h>
#include <wx/modalhook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <vector>

namespace
{
testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new ShellEnvironment);

// The large chamber number at the top left of a page.
wxStaticText* ChamberNumber(QelNormTab* page)
{
    const wxString number = wxString::Format("%d", page->GetChamber());
    return static_cast<wxStaticText*>(FindInTree(page, [&](wxWindow* window) {
        auto* text = dynamic_cast<wxStaticText*>(window);
        return text && text->GetLabel() == number;
    }));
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

// The chamber number of a page shown for the first time must not be drawn as a clipped sliver, as
// a hidden page laid out with the number measured before GTK applies its large font would show it
// (the label keeping the size of the default font through later page changes). Each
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

// File > Open while chamber 1 counts down to its zero point at 1000, or holds one typed in.
struct OpenDuringReading
{
    const char* what;
    bool countdown;      // else a zero point typed in and nothing under way
    int firstAnswer;     // to the question before the file dialog
    bool chooserWaits;   // the file dialog stays open until the countdown has measured the point
    int chooserAnswer;   // wxID_OK or wxID_CANCEL
    int secondAnswer;    // to the question after the file dialog; 0: none is expected
    bool loaded;         // the page holds the file's chamber in the end, else its own zero point
};

const OpenDuringReading kOpenDuringReading[] = {
    {"refused before the file dialog", true, wxNO, false, 0, 0, false},
    {"point measured in the dialog, load refused", true, wxYES, true, wxID_OK, wxNO, false},
    {"point measured in the dialog, load confirmed", true, wxYES, true, wxID_OK, wxYES, true},
    {"point measured in the dialog, dialog cancelled", true, wxYES, true, wxID_CANCEL, 0, false},
    {"file chosen during the countdown", true, wxYES, false, wxID_OK, 0, true},
    {"typed-in point replaced", false, wxYES, false, wxID_OK, 0, true},
};

class OpenWhileReading : public ZelkFrameTest
{
protected:
    OpenWhileReading() : ZelkFrameTest(0.5f) {}
};

// A reading that a countdown completes while Open's file dialog shows must not be replaced by the
// file without a question, and a loaded page that holds exactly the file is not unsaved. A
// reading under way counts as unsaved data for the question; a point that arrives while the dialog
// shows is asked about again; Cancel and No lose nothing; after a load the page is saved and no
// reading lands on it later.
TEST_F(OpenWhileReading, NoReadingIsLostWithoutTheQuestion)
{
    const wxString file = PathOf("one.xml");
    ASSERT_TRUE(wxFFile(file, "w").Write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Normalization>" +
                                          ChamberFixture(1) + "</Normalization>\n"));
    QelNormTab* page = Page(0);
    const auto measured = [&] { return page->GetCalculation()->HasZeroPoint() && page->CanStartReading(); };

    for (const OpenDuringReading& c : kOpenDuringReading)
    {
        SCOPED_TRACE(c.what);
        if (page->IsModified())
        {
            wxTEST_DIALOG(Command(ID_NEW), ExpectMessage(wxYES));
        }
        else
        {
            Command(ID_NEW);
        }
        ASSERT_FALSE(page->IsModified());
        if (c.countdown)
        {
            ASSERT_TRUE(StartCountdown()) << "no countdown";
        }
        else
        {
            page->SetInitialReading(1000, 0.5);
        }

        MessageSeen first, second;
        const ExpectFile chooser = ExpectFile(file, nullptr, c.chooserAnswer).Then([&] {
            if (c.chooserWaits)
            {
                EXPECT_TRUE(PumpUntil(measured, 8000)) << "the countdown measured nothing";
            }
        });
        if (c.firstAnswer == wxNO)
        {
            wxTEST_DIALOG(Command(ID_OPEN), ExpectMessage(wxNO, &first));
        }
        else if (c.secondAnswer == 0)
        {
            wxTEST_DIALOG(Command(ID_OPEN), ExpectMessage(wxYES, &first), chooser);
        }
        else
        {
            wxTEST_DIALOG(Command(ID_OPEN), ExpectMessage(wxYES, &first), chooser,
                          ExpectMessage(c.secondAnswer, &second));
            EXPECT_EQ(second.caption, "Load file");
            EXPECT_EQ(second.message, "There are unsaved data. Are you sure you want to continue?");
            EXPECT_TRUE(second.style & wxNO_DEFAULT);
        }
        EXPECT_EQ(first.caption, "Load file");
        EXPECT_EQ(first.message, "There are unsaved data. Are you sure you want to continue?");
        EXPECT_TRUE(first.style & wxNO_DEFAULT);

        // Past the end of a countdown still running, and of an immediate reading it could fall back to.
        if (c.countdown && !c.loaded)
            EXPECT_TRUE(PumpUntil(measured, 8000)) << "the countdown measured nothing";
        else
            PumpUntil([] { return false; }, 3500);
        const Calculation& calculation = *page->GetCalculation();
        EXPECT_TRUE(page->CanStartReading());
        if (c.loaded)
        {
            EXPECT_EQ(calculation.m_X0, 1010);
            EXPECT_EQ(calculation.m_Readings.size(), 3u);
            EXPECT_FALSE(page->IsModified());
            EXPECT_EQ(page->GetFileName(), "one");
            EXPECT_EQ(frame->GetTitle(), "Vantrel - one");
        }
        else
        {
            EXPECT_EQ(calculation.m_X0, 1000);
            EXPECT_TRUE(calculation.m_Readings.empty());
            EXPECT_TRUE(page->IsModified());
            EXPECT_EQ(frame->GetTitle(), "Vantrel");
        }
    }
}

// New and closing the window must not end a countdown without a word when nothing is unsaved yet,
// losing the reading under way. They ask as Open does; No lets the countdown measure its point.
TEST_F(OpenWhileReading, NewAndCloseAskWhileACountdownRuns)
{
    QelNormTab* page = Page(0);
    const struct
    {
        int command;
        const char* caption;
    } cases[] = {{ID_NEW, "New"}, {wxID_EXIT, "Vantrel"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.caption);
        if (page->IsModified())
        {
            wxTEST_DIALOG(Command(ID_NEW), ExpectMessage(wxYES));
        }
        ASSERT_FALSE(page->IsModified());
        ASSERT_TRUE(StartCountdown()) << "no countdown";

        MessageSeen seen;
        wxTEST_DIALOG(Command(c.command), ExpectMessage(wxNO, &seen));
        EXPECT_EQ(seen.caption, c.caption);
        EXPECT_TRUE(seen.style & wxNO_DEFAULT);
        ASSERT_TRUE(frame) << "the window closed";
        EXPECT_TRUE(PumpUntil([&] { return page->GetCalculation()->HasZeroPoint() && page->CanStartReading(); }, 8000))
            << "the countdown was ended";
        EXPECT_EQ(page->GetCalculation()->m_X0, 1000);
    }
}

// What a question asked during a countdown saw.
struct QuestionSeen
{
    bool asked = false;
    wxString caption;
    wxWindow* parent = nullptr;
    bool measuredWhileOpen = false; // the countdown measured its point and was gone meanwhile
};

// A question that stays open until the countdown has measured its point and its dialog is
// destroyed, and is then answered. One hung on any other window than the main window is answered
// at once, so that the test reports it instead of crashing.
class AnswerAfterCountdown : public wxExpectModalBase<wxMessageDialog, AnswerAfterCountdown>
{
public:
    AnswerAfterCountdown(int answer, wxWindow* mainWindow, QelNormTab* page, wxWindow* countdown, QuestionSeen* seen)
        : m_answer(answer), m_mainWindow(mainWindow), m_page(page), m_countdown(countdown), m_seen(seen)
    {
    }

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        m_seen->asked = true;
        m_seen->caption = dialog->GetCaption();
        m_seen->parent = dialog->GetParent();
        if (m_seen->parent == m_mainWindow)
        {
            wxWeakRef<wxWindow> countdown(m_countdown);
            m_seen->measuredWhileOpen = PumpUntil(
                [&] { return !countdown && m_page->GetCalculation()->HasZeroPoint() && m_page->CanStartReading(); },
                10000);
        }
        return m_answer == wxYES ? wxID_YES : wxID_NO;
    }

private:
    int m_answer;
    wxWindow* m_mainWindow;
    QelNormTab* m_page;
    wxWindow* m_countdown;
    QuestionSeen* m_seen;
};

// A question before the data are given up, come while a countdown runs.
struct QuestionDuringCountdown
{
    const char* what;
    bool closeFromOutside; // else File > New
    int answer;
    const char* caption;
};

const QuestionDuringCountdown kQuestionsDuringCountdown[] = {
    {"close request from outside, No", true, wxNO, "Vantrel"},
    {"File > New, No", false, wxNO, "New"},
    {"close request from outside, Yes", true, wxYES, "Vantrel"},
};

// A close request from outside (a taskbar's "Close", a session logging out) while the countdown was
// the active window, or File > New then, hung its question on the countdown: the countdown's end
// destroyed the question under the user, and answering it ended the program with SIGSEGV, every
// unsaved reading lost. The question hangs on the main window, and so does any box given the
// countdown as parent; the countdown measures its point while the question is open; No keeps the
// program and the point, Yes closes cleanly.
TEST_F(OpenWhileReading, QuestionsOutliveTheCountdown)
{
    for (const QuestionDuringCountdown& c : kQuestionsDuringCountdown)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(frame);
        wxWindow* const mainWindow = frame.get();
        ClearPage();
        QelNormTab* page = Page(0);
        ASSERT_TRUE(StartCountdown()) << "no countdown";
        TimerDialog* countdown = OpenCountdown();
        ASSERT_TRUE(countdown);
        // As the user has it: the countdown in front, the active window.
        PumpUntil([&] { return wxGetActiveWindow() == countdown; }, 1500);
        {
            wxMessageDialog box(countdown, "any box");
            EXPECT_EQ(box.GetParent(), mainWindow) << "a box was given the countdown as its parent";
        }

        QuestionSeen seen;
        const AnswerAfterCountdown answer(c.answer, mainWindow, page, countdown, &seen);
        if (c.closeFromOutside)
        {
            wxTEST_DIALOG(
                {
                    EXPECT_TRUE(RequestCloseFromOutside(frame));
                    PumpUntil([&] { return seen.asked; }, 5000);
                },
                answer);
        }
        else
        {
            wxTEST_DIALOG(Command(ID_NEW), answer);
        }
        EXPECT_EQ(seen.caption, c.caption);
        ASSERT_EQ(seen.parent, mainWindow) << "the question hung on another window than the main window";
        EXPECT_TRUE(seen.measuredWhileOpen) << "the countdown did not end while the question was open";

        if (c.answer == wxYES)
        {
            EXPECT_TRUE(PumpUntil([&] { return !frame; }, 5000)) << "the window stayed";
            continue;
        }
        ASSERT_TRUE(frame) << "the window closed";
        PumpUntil([] { return false; }, 300);
        EXPECT_EQ(page->GetCalculation()->m_X0, 1000);
        EXPECT_EQ(wxDynamicCast(page->FindWindow(ID_READINGS_GRID), wxGrid)->GetCellValue(0, 0), "1000 (X0)");
        EXPECT_TRUE(page->IsModified());
    }
}

// Lets every dialog show for real, but answers No at once to one hung on another window than the
// main window, so that the test reports it instead of crashing.
class MainWindowParentGuard : public wxModalDialogHook
{
public:
    explicit MainWindowParentGuard(wxWindow* mainWindow) : m_mainWindow(mainWindow) { Register(); }
    ~MainWindowParentGuard() override { Unregister(); }

    wxWindow* parent = nullptr; // of the last dialog

protected:
    int Enter(wxDialog* dialog) override
    {
        parent = dialog->GetParent();
        return parent == m_mainWindow ? wxID_NONE : wxID_NO;
    }
    void Exit(wxDialog*) override {}

private:
    wxWindow* m_mainWindow;
};

// The same as the user met it: the close request's question shown for real, the countdown ending
// under it, and Return (No, the default) pressed on it afterwards with the real key.
TEST_F(OpenWhileReading, RealQuestionOutlivesTheCountdown)
{
    QelNormTab* page = Page(0);
    ASSERT_TRUE(StartCountdown()) << "no countdown";
    wxWeakRef<wxWindow> countdown(OpenCountdown());
    ASSERT_TRUE(countdown);
    PumpUntil([&] { return wxGetActiveWindow() == countdown; }, 1500);

    const MainWindowParentGuard guard(frame);
    bool returnPressed = false, escapeNeeded = false;
    wxTimer press, backstop;
    press.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!returnPressed && !countdown && page->GetCalculation()->HasZeroPoint() && page->CanStartReading())
        {
            wxUIActionSimulator().Char(WXK_RETURN);
            returnPressed = true;
        }
    });
    backstop.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        escapeNeeded = true;
        wxUIActionSimulator().Char(WXK_ESCAPE);
    });
    press.Start(200);
    backstop.StartOnce(12000);
    ASSERT_TRUE(RequestCloseFromOutside(frame));
    PumpUntil([&] { return returnPressed || escapeNeeded; }, 15000);
    PumpUntil([] { return false; }, 500);
    press.Stop();
    backstop.Stop();

    ASSERT_EQ(guard.parent, frame.get()) << "the question hung on another window than the main window";
    EXPECT_TRUE(returnPressed) << "the countdown did not end under the question";
    EXPECT_FALSE(escapeNeeded);
    ASSERT_TRUE(frame) << "the window closed";
    EXPECT_EQ(page->GetCalculation()->m_X0, 1000);
    EXPECT_TRUE(page->IsModified());
}

// How the readings by Return are taken.
struct ReadingsByReturn
{
    const char* what;
    int delay;        // s; 0: the instrument is read at once
    bool cancelFirst; // the first countdown is cancelled, and Return pressed again
};

const ReadingsByReturn kReadingsByReturn[] = {
    {"read at once", 0, false},
    {"after a countdown", 2, false},
    {"after a cancelled countdown", 5, true},
};

// Readings taken by Return in the micrometer field, as a user takes fifteen of them: after the
// first one the keyboard was gone (the field was disabled under it while the instrument was asked,
// or while the countdown dialog had the keyboard), so the next value typed reached no window. Each
// value is typed and entered with the real keys after one click into the field.
TEST_F(OpenWhileReading, ReturnTakesOneReadingAfterAnother)
{
    QelNormTab* page = Page(0);
    auto* field = wxDynamicCast(page->FindWindow(ID_MICROMETER), wxTextCtrl);
    ASSERT_TRUE(field);
    const auto idle = [&] { return page->CanStartReading(); };
    for (const ReadingsByReturn& c : kReadingsByReturn)
    {
        SCOPED_TRACE(c.what);
        ClearPage();
        page->GetConfiguration().delayTime = c.delay;
        page->GetConfiguration().onlineAverageTime = 1;
        field->ChangeValue("");
        ASSERT_TRUE(PumpUntil([&] { return field->IsEnabled() && field->IsShownOnScreen(); }, 2000));

        wxUIActionSimulator input;
        input.MouseMove(field->GetScreenRect().GetPosition() + wxPoint(10, field->GetSize().y / 2));
        input.MouseClick();
        ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == field; }, 3000)) << "the click gave no focus";

        input.Text("1000");
        input.Char(WXK_RETURN);
        if (c.cancelFirst)
        {
            ASSERT_TRUE(PumpUntil([&] { return OpenCountdown() && OpenCountdown()->IsShownOnScreen(); }, 3000));
            PumpUntil([] { return false; }, 500); // placed by the window manager
            wxWindow* cancel = OpenCountdown()->FindWindow(1003);
            ASSERT_TRUE(cancel);
            input.MouseMove(cancel->GetScreenRect().GetPosition() + cancel->GetSize() / 2);
            input.MouseClick();
            ASSERT_TRUE(PumpUntil(idle, 3000)) << "the countdown was not cancelled";
            ASSERT_FALSE(page->GetCalculation()->HasZeroPoint());
            PumpUntil([] { return false; }, 300);
            input.Char(WXK_RETURN); // the field still holds 1000
        }
        ASSERT_TRUE(PumpUntil([&] { return page->GetCalculation()->HasZeroPoint() && idle(); }, 8000))
            << "no zero point measured: field shows \"" << field->GetValue() << "\"";
        EXPECT_EQ(page->GetCalculation()->m_X0, 1000);
        PumpUntil([] { return false; }, 300);

        input.Text("1100");
        input.Char(WXK_RETURN);
        EXPECT_TRUE(PumpUntil([&] { return page->GetCalculation()->m_Readings.size() == 1 && idle(); }, 8000))
            << "the second value reached no window: field shows \"" << field->GetValue() << "\", focus on "
            << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetClassInfo()->GetClassName() : L"nothing");
        if (page->GetCalculation()->m_Readings.size() == 1)
        {
            EXPECT_EQ(page->GetCalculation()->m_Readings[0].micrometer, 1100);
        }
    }
}
} // namespace
