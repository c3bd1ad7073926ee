// The dialogs as a user meets them: opened over a chamber page in a main window, on a bare display
// and (as the _wm entry) under a window manager, which places, decorates and sizes windows itself.
// Each dialog is checked for whole buttons, margins and its place, and photographed into the build
// folder; Return is pressed for real in the reading dialogs.
#include "AboutDialog.h"
#include "ChangeReadingTesting.h"
#include "Configuration.h"
#include "CountdownTesting.h"
#include "DialogGeometry.h"
#include "PageHost.h"
#include "QelNormTab.h"
#include "TempHome.h"
#include "Wait.h"

#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <boost/signals2/signal.hpp>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Collects what the process writes to its standard error (where the widget library logs its
// warnings) while it lives, and passes it on afterwards.
class StandardErrorCapture
{
public:
    StandardErrorCapture()
    {
        std::fflush(stderr);
        m_file = std::tmpfile();
        m_saved = dup(2);
        dup2(fileno(m_file), 2);
    }
    ~StandardErrorCapture() { Text(); }

    // What was written so far; ends the capture.
    std::string Text()
    {
        if (m_saved >= 0)
        {
            std::fflush(stderr);
            dup2(m_saved, 2);
            close(m_saved);
            m_saved = -1;
            std::rewind(m_file);
            char buffer[4096];
            size_t n = 0;
            while ((n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0)
                m_text.append(buffer, n);
            std::fclose(m_file);
            std::fputs(m_text.c_str(), stderr);
        }
        return m_text;
    }

private:
    std::FILE* m_file = nullptr;
    int m_saved = -1;
    std::string m_text;
};

// The reading dialogs and About run their real modal loops; a message box is recorded and answered
// with OK; anything else fails the test.
class RealDialogs : public OnlyTheReadingEditor
{
protected:
    bool RunsForReal(wxDialog* dialog) const override
    {
        return OnlyTheReadingEditor::RunsForReal(dialog) || dynamic_cast<AboutDialog*>(dialog) != nullptr;
    }
};

class NoHost : public PageHost
{
public:
    void UpdateTitle(const wxString&) override {}
};

// The borders the forms give around their controls, on every side: the countdown's box 2 pixels
// and the gauge 5 inside it (less the box's own line); the editor's panel 5 and its rows 10; About's button row 5 and the
// button 5 in it (the icon and text row has 15 and more).
constexpr int kCountdownMargin = 6;
constexpr int kReadingMargin = 15;
constexpr int kAboutMargin = 10;

// The open modal dialog of the given type, or null.
template <class Dialog> Dialog* OpenDialog()
{
    for (wxWindow* window : wxTopLevelWindows)
    {
        if (auto* dialog = dynamic_cast<Dialog*>(window))
        {
            if (dialog->IsModal())
                return dialog;
        }
    }
    return nullptr;
}

// A main window off the screen's centre (so that centring on the screen and on the parent differ)
// with a menu bar, a notebook holding one offline chamber page, and a status bar.
class DialogsOnDesktop : public testing::Test
{
protected:
    void SetUp() override
    {
        g_appConfiguration = &m_appConfiguration;
        m_frame = new wxFrame(nullptr, wxID_ANY, "Vantrel", wxPoint(40, 30), wxSize(1000, 720));
        auto* menus = new wxMenuBar;
        menus->Append(new wxMenu, "&File");
        m_frame->SetMenuBar(menus);
        m_frame->CreateStatusBar();
        auto* notebook = new wxNotebook(m_frame, wxID_ANY);
        m_page = new QelNormTab(notebook, &m_host, 1, &m_online, &m_tab);
        notebook->AddPage(m_page, "Chamber 1");
        m_frame->Show();
        ASSERT_TRUE(WaitUntilSettled(m_frame));
    }

    void TearDown() override
    {
        m_frame->Destroy();
        PumpUntil([] { return false; }, 50);
        g_appConfiguration = nullptr;
    }

    // Runs during inside the modal loop that opening starts, once the dialog of type Dialog is up;
    // a dialog still open afterwards is cancelled, so that a failure never hangs the run.
    template <class Dialog> void WhileOpen(const std::function<void()>& open, const std::function<void(Dialog*)>& during)
    {
        bool ran = false;
        m_frame->CallAfter([&] {
            Dialog* dialog = nullptr;
            PumpUntil([&] { return (dialog = OpenDialog<Dialog>()) != nullptr; }, 5000);
            ran = true;
            if (!dialog)
            {
                ADD_FAILURE() << "the dialog did not open";
                return;
            }
            during(dialog);
            if (OpenDialog<Dialog>() == dialog)
                dialog->EndModal(wxID_CANCEL);
        });
        open();
        EXPECT_TRUE(ran);
    }

    MainThreadQueue m_queue;
    TempHome m_home;
    AppConfiguration m_appConfiguration;
    boost::signals2::signal<void(bool)> m_online;
    boost::signals2::signal<void(int, bool)> m_tab;
    NoHost m_host;
    RealDialogs m_dialogs;
    wxFrame* m_frame = nullptr;
    QelNormTab* m_page = nullptr;
};

// Under a window manager the countdown came up squashed (its buttons 2 pixels high) at the
// screen's corner, and the widget library logged a negative content height.
TEST_F(DialogsOnDesktop, CountdownShowsWholeAndCentred)
{
    StandardErrorCapture log;
    auto* dialog = new TimerDialog(m_page, 30, 1000, 1);
    dialog->Show(true);
    ASSERT_TRUE(WaitUntilSettled(dialog));
    EXPECT_EQ("", GeometryFaults(dialog, kCountdownMargin));
    EXPECT_TRUE(SaveScreenshot(dialog, "dialog_countdown"));
    EXPECT_EQ(std::string::npos, log.Text().find("Negative content"));
    dialog->Destroy();
}

// The reading editor in each of its roles, in both units.
TEST_F(DialogsOnDesktop, ReadingDialogsShowWholeAndCentred)
{
    const struct
    {
        const char* title;
        bool milliNewton;
        const char* file;
    } cases[] = {
        {"Add initial reading", true, "dialog_add_initial_reading"},
        {"Add reading", false, "dialog_add_reading"},
        {"Change reading", true, "dialog_change_reading"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        ChangeReading dialog(m_page, c.milliNewton);
        dialog.SetTitle(c.title);
        dialog.micrometer = 1200;
        WhileOpen<ChangeReading>([&] { dialog.ShowModal(); },
                                 [&](ChangeReading* open) {
                                     ASSERT_TRUE(WaitUntilSettled(open));
                                     EXPECT_EQ("", GeometryFaults(open, kReadingMargin));
                                     EXPECT_TRUE(SaveScreenshot(open, c.file));
                                 });
    }
}

TEST_F(DialogsOnDesktop, AboutShowsWholeAndCentred)
{
    AboutDialog dialog(m_frame);
    WhileOpen<AboutDialog>([&] { dialog.ShowModal(); },
                           [&](AboutDialog* open) {
                               ASSERT_TRUE(WaitUntilSettled(open));
                               EXPECT_EQ("", GeometryFaults(open, kAboutMargin));
                               EXPECT_TRUE(SaveScreenshot(open, "dialog_about"));
                           });
}
// Types into a field of the open dialog and presses Return, as a user does: with real key
// presses, once the field has the focus; then waits for the dialog to close.
void TypeAndPressReturn(ChangeReading* dialog, wxTextCtrl* field, const char* text)
{
    ASSERT_TRUE(WaitUntilSettled(dialog));
    field->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == field; }, 3000));
    field->SelectAll();
    wxUIActionSimulator keys;
    keys.Text(text);
    PumpUntil([&] { return field->GetValue() == text; }, 3000);
    keys.Char(WXK_RETURN);
    EXPECT_TRUE(PumpUntil([&] { return !dialog->IsModal(); }, 3000)) << "Return left the dialog open";
}

// Return in the reading dialogs did nothing (no default button); it must press OK, through the
// same checks as a click, and so add or change the point. The changed zero point was measured at
// -0.914 mN (below the force range) and only its micrometer is retyped, with forces shown in g:
// the force must come back bit for bit (mN to g and back gives -0.9140000000000001).
TEST_F(DialogsOnDesktop, ReturnAddsAndChangesTheReading)
{
    auto* micrometerField = wxDynamicCast(m_page->FindWindow(ID_MICROMETER), wxTextCtrl);
    ASSERT_NE(nullptr, micrometerField);
    const auto pressAddPoint = [&] {
        wxCommandEvent event(wxEVT_BUTTON, ID_ADD_POINT);
        event.SetEventObject(m_page->FindWindow(ID_ADD_POINT));
        m_page->FindWindow(ID_ADD_POINT)->GetEventHandler()->ProcessEvent(event);
    };
    const auto calculation = m_page->GetCalculation();

    micrometerField->ChangeValue("1200");
    WhileOpen<ChangeReading>(pressAddPoint, [&](ChangeReading* dialog) {
        EXPECT_EQ("Add initial reading", dialog->GetTitle());
        TypeAndPressReturn(dialog, EditorFields::Force(dialog), "0.5");
    });
    EXPECT_EQ(1200, calculation->m_X0);
    EXPECT_EQ(0.5, calculation->m_F0);

    micrometerField->ChangeValue("1300");
    WhileOpen<ChangeReading>(pressAddPoint, [&](ChangeReading* dialog) {
        EXPECT_EQ("Add reading", dialog->GetTitle());
        TypeAndPressReturn(dialog, EditorFields::Force(dialog), "0.8");
    });
    ASSERT_EQ(1u, calculation->m_Readings.size());
    EXPECT_EQ(1300, calculation->m_Readings[0].micrometer);
    EXPECT_EQ(0.8, calculation->m_Readings[0].force);

    m_page->SetInitialReading(1200, -0.914);
    m_page->SetForceUnit(2);
    auto* grid = wxDynamicCast(m_page->FindWindow(ID_READINGS_GRID), wxGrid);
    ASSERT_NE(nullptr, grid);
    grid->SelectRow(0);
    WhileOpen<ChangeReading>(
        [&] {
            wxCommandEvent event(wxEVT_MENU, ID_CHANGE_POINT);
            m_page->GetEventHandler()->ProcessEvent(event);
        },
        [&](ChangeReading* dialog) {
            EXPECT_EQ("Change reading", dialog->GetTitle());
            EXPECT_EQ("-0.09", EditorFields::Force(dialog)->GetValue());
            TypeAndPressReturn(dialog, EditorFields::Micrometer(dialog), "1250");
        });
    EXPECT_EQ(1250, calculation->m_X0);
    EXPECT_EQ(-0.914, calculation->m_F0);
    EXPECT_TRUE(m_dialogs.refusals.empty());

    // A refused value: Return shows why and keeps the dialog open, as a click on OK does.
    WhileOpen<ChangeReading>(
        [&] {
            wxCommandEvent event(wxEVT_MENU, ID_CHANGE_POINT);
            m_page->GetEventHandler()->ProcessEvent(event);
        },
        [&](ChangeReading* dialog) {
            wxTextCtrl* field = EditorFields::Micrometer(dialog);
            ASSERT_TRUE(WaitUntilSettled(dialog));
            field->SetFocus();
            ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == field; }, 3000));
            field->ChangeValue("100000");
            wxUIActionSimulator().Char(WXK_RETURN);
            PumpUntil([&] { return !m_dialogs.refusals.empty(); }, 3000);
            EXPECT_TRUE(dialog->IsModal());
        });
    EXPECT_EQ(std::vector<std::string>{"Validation conflict: Micrometer must be a number from 1 to 99999."},
              m_dialogs.refusals);
    EXPECT_EQ(1250, calculation->m_X0);
}

// With the main window moved partly off the display, the countdown and the reading editor were
// centred on it all the same and so lay partly off the display too, their buttons out of reach.
// Each edge the main window crosses: the dialog as the X server has it lies wholly on the display.
TEST_F(DialogsOnDesktop, DialogsStayOnTheDisplayWhenTheMainWindowIsPartlyOffIt)
{
    const wxRect display = wxDisplay(m_frame).GetGeometry();
    const wxSize size = m_frame->GetSize();
    const struct
    {
        const char* name;
        wxPoint where;
    } cases[] = {
        {"off the left edge", {-size.x + 250, 40}},
        {"off the right and bottom edges", {display.GetRight() - 250, display.GetBottom() - 200}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const wxRect before = FrameOnScreen(m_frame);
        m_frame->Move(c.where);
        ASSERT_TRUE(PumpUntil([&] { return FrameOnScreen(m_frame) != before; }, 3000)) << "the main window stays put";
        ASSERT_TRUE(WaitUntilSettled(m_frame));
        const wxRect frame = FrameOnScreen(m_frame);
        ASSERT_FALSE(display.Contains(frame)) << "the main window at " << frame.x << "," << frame.y
                                              << " is not partly off the display";

        auto* countdown = new TimerDialog(m_page, 30, 1000, 1);
        countdown->Show(true);
        ASSERT_TRUE(WaitUntilSettled(countdown));
        const wxRect countdownRect = FrameOnScreen(countdown);
        EXPECT_TRUE(display.Contains(countdownRect)) << "the countdown lies at " << countdownRect.x << ","
                                                     << countdownRect.y << " " << countdownRect.width << "x"
                                                     << countdownRect.height;
        EXPECT_TRUE(SaveScreenshot(countdown, "dialog_countdown_at_the_edge"));
        countdown->Destroy();

        ChangeReading editor(m_page, true);
        WhileOpen<ChangeReading>([&] { editor.ShowModal(); },
                                 [&](ChangeReading* open) {
                                     ASSERT_TRUE(WaitUntilSettled(open));
                                     const wxRect rect = FrameOnScreen(open);
                                     EXPECT_TRUE(display.Contains(rect)) << "the editor lies at " << rect.x << ","
                                                                         << rect.y << " " << rect.width << "x"
                                                                         << rect.height;
                                 });
    }
}
} // namespace
