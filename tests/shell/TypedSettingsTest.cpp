// What is typed into a chamber's settings is what the chamber keeps, on the main window with the real
// keys (also run under a window manager): a value not yet left is judged before any close or
// command, once, and before anything is asked; leaving the window for another keeps it as typed;
// a paste into the user or the description gives way only with its own characters.
#include "CloseRequest.h"
#include "Configuration.h"
#include "ShellFixture.h"

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/ffile.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <functional>
#include <vector>

namespace
{
testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new ShellEnvironment);

bool UnderWindowManager()
{
    return wxGetEnv("VANTREL_UNDER_WM", nullptr);
}

wxString SettingsFileText()
{
    wxString text;
    const wxString path = GetSettingsDirectory().GetPath() + "/" + Configuration::GetSettingsFileName(1);
    if (wxFileExists(path))
        wxFFile(path).ReadAll(&text);
    return text;
}

// One dialog as it came: its caption (a file dialog's message), and the chamber's tissue length and
// user at that moment.
struct Seen
{
    wxString caption;
    wxString message;
    double tissueLength;
    wxString user;
};

// Records every dialog in order and answers it without showing it: a refusal with OK, the close
// question with Yes, New's with Yes, Open's with No, a file dialog with Cancel.
class Recorder : public wxModalDialogHook
{
public:
    explicit Recorder(QelNormTab* page) : m_page(page) { Register(); }
    ~Recorder() override { Unregister(); }

    std::vector<Seen> seen;

    std::vector<wxString> Captions() const
    {
        std::vector<wxString> captions;
        for (const Seen& s : seen)
            captions.push_back(s.caption);
        return captions;
    }

protected:
    int Enter(wxDialog* dialog) override
    {
        Seen s{dialog->GetTitle(), "", m_page->GetConfiguration().eyePiece, m_page->GetConfiguration().user};
        if (auto* message = dynamic_cast<wxMessageDialog*>(dialog))
        {
            s.caption = message->GetCaption();
            s.message = message->GetMessage();
        }
        if (auto* file = dynamic_cast<wxFileDialog*>(dialog))
            s.caption = file->GetMessage();
        seen.push_back(s);
        if (s.caption == "Vantrel" || s.caption == "New")
            return wxID_YES;
        if (s.caption == "Load file")
            return wxID_NO;
        if (dynamic_cast<wxFileDialog*>(dialog))
            return wxID_CANCEL;
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}

private:
    QelNormTab* m_page;
};

// Lets every dialog show for real and counts them; a timer answers each with Return once it is on
// the screen (Escape after that, so that the test cannot hang).
class RealBoxes : public wxModalDialogHook
{
public:
    RealBoxes()
    {
        Register();
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (m_open > 0 && ++m_ticks % 12 == 0)
                wxUIActionSimulator().Char(m_ticks % 48 == 0 ? WXK_ESCAPE : WXK_RETURN);
        });
        m_timer.Start(100);
    }
    ~RealBoxes() override
    {
        m_timer.Stop();
        Unregister();
    }

    std::vector<wxString> captions;
    int open() const { return m_open; }

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* message = dynamic_cast<wxMessageDialog*>(dialog);
        captions.push_back(message ? message->GetCaption() : dialog->GetTitle());
        ++m_open;
        m_ticks = 0;
        return wxID_NONE;
    }
    void Exit(wxDialog*) override { --m_open; }

private:
    int m_open = 0;
    int m_ticks = 0;
    wxTimer m_timer;
};

class TypedSettings : public FolderFrameTest
{
protected:
    wxTextCtrl* Field(int id) const { return dynamic_cast<wxTextCtrl*>(Page(0)->FindWindow(id)); }
    wxTextCtrl* UserField() const { return DescriptionOrUserField(Page(0), InfoField::User); }
    wxTextCtrl* DescriptionField() const { return DescriptionOrUserField(Page(0), InfoField::Description); }
    void NewFrame()
    {
        frame = new QelNormFrame();
        frame->Show();
        PumpUntil([&] { return frame->IsShownOnScreen() && frame->IsActive(); }, 3000);
    }
    // Types the text into the field with the keys, its old text selected; the field keeps the
    // focus.
    void Type(wxTextCtrl* field, const wxString& text)
    {
        ASSERT_TRUE(EnterText(field, text, false));
        ASSERT_TRUE(PumpUntil([&] { return field->GetValue() == text; }, 3000)) << field->GetValue();
        PumpUntil([] { return false; }, 100);
    }
public:
    // Opens the File menu with Alt+F and chooses the item that many steps down.
    void ChooseFromFileMenu(int steps)
    {
        wxUIActionSimulator input;
        input.Char('f', wxMOD_ALT);
        PumpUntil([] { return false; }, 400);
        for (int i = 0; i < steps; ++i)
        {
            input.Char(WXK_DOWN);
            PumpUntil([] { return false; }, 100);
        }
        input.Char(WXK_RETURN);
    }
};

// A road by which the user leaves the value in the field for a command.
struct Road
{
    const char* what;
    bool closes;       // the road ends the program when nothing stops it
    bool needsWm;      // only a window manager acts on it
    bool withResult;   // the command needs a result to export (a data file's chamber)
    const char* asks;  // the dialog the command shows first, when the value is taken
    std::function<void(TypedSettings&, QelNormFrame*)> take;
};

struct Entry
{
    const char* what;
    int field; // 501, or 0 for the user
    const char* text;
    bool refused;
};

const Entry kEntries[] = {
    {"a tissue length in range", 501, "4.4", false},
    {"a tissue length out of range", 501, "12", true},
    {"a user", 0, "Alice", false},
};
} // namespace

// The title bar's close button, a taskbar's close, Alt+F4, File > Quit, New, Open, Save and the
// export all lost a value typed into a settings field and not yet left, or judged it only on some
// roads (Alt+F4 took it, and swallowed a refused one), and asked their question first. On every road
// the value is judged as leaving the field judges it, before any question: a right one is taken and
// saved and the command goes on; a wrong one gets one refusal and the command does nothing.
TEST_F(TypedSettings, EveryRoadJudgesTheValueFirst)
{
    const Road roads[] = {
        {"the title bar's close button", true, false, false, "Vantrel",
         [](TypedSettings&, QelNormFrame* f) { EXPECT_TRUE(RequestCloseFromOutside(f)); }},
        {"Alt+F4", true, true, false, "Vantrel",
         [](TypedSettings&, QelNormFrame*) { wxUIActionSimulator().Char(WXK_F4, wxMOD_ALT); }},
        {"File > Quit by Ctrl+Q", true, false, false, "Vantrel",
         [](TypedSettings&, QelNormFrame*) { wxUIActionSimulator().Char('q', wxMOD_CONTROL); }},
        {"File > New", false, false, false, "New", [](TypedSettings& t, QelNormFrame*) { t.ChooseFromFileMenu(0); }},
        {"File > Open", false, false, false, "Load file",
         [](TypedSettings& t, QelNormFrame*) { t.ChooseFromFileMenu(1); }},
        {"File > Save", false, false, false, "Save normalization data to file",
         [](TypedSettings& t, QelNormFrame*) { t.ChooseFromFileMenu(2); }},
        {"File > Export to CSV", false, false, true, "Save normalization data to file",
         [](TypedSettings& t, QelNormFrame*) { t.ChooseFromFileMenu(4); }},
    };
    for (const Road& road : roads)
    {
        if (road.needsWm && !UnderWindowManager())
            continue;
        for (const Entry& entry : kEntries)
        {
            SCOPED_TRACE(testing::Message() << road.what << ", " << entry.what);
            if (!frame)
                NewFrame();
            ASSERT_TRUE(frame);
            QelNormTab* page = Page(0);
            // Unsaved data, so that every road has a question to ask; the export a result.
            if (road.withResult)
                FillPage(0);
            else
                page->SetInitialReading(500, 1.0);
            const double tissueBefore = page->GetConfiguration().eyePiece;
            wxTextCtrl* field = entry.field ? Field(entry.field) : UserField();
            ASSERT_TRUE(field);
            const wxString shownBefore = field->GetValue();
            Type(field, entry.text);

            Recorder recorder(page);
            road.take(*this, frame);
            PumpUntil([&] { return !recorder.seen.empty() && (!road.closes || !frame || entry.refused); }, 3000);
            PumpUntil([] { return false; }, 300);

            if (entry.refused)
            {
                EXPECT_EQ(recorder.Captions(), std::vector<wxString>{"Validation conflict"});
                if (!recorder.seen.empty())
                {
                    EXPECT_TRUE(recorder.seen[0].message.StartsWith("Tissue length must be"))
                        << recorder.seen[0].message;
                }
                EXPECT_TRUE(frame) << "the program ended";
                if (frame)
                {
                    EXPECT_EQ(page->GetConfiguration().eyePiece, tissueBefore);
                    EXPECT_EQ(field->GetValue(), shownBefore);
                }
                EXPECT_FALSE(SettingsFileText().Contains("eyePiece=12"));
            }
            else
            {
                EXPECT_EQ(recorder.Captions(), std::vector<wxString>{road.asks}) << "the command did not run";
                // Taken before the command asked anything.
                if (!recorder.seen.empty() && entry.field)
                {
                    EXPECT_EQ(recorder.seen[0].tissueLength, 4.4);
                }
                else if (!recorder.seen.empty())
                {
                    EXPECT_EQ(recorder.seen[0].user, "Alice");
                }
                // A data file's settings are not written to the settings file.
                if (!road.withResult)
                {
                    EXPECT_TRUE(SettingsFileText().Contains(entry.field ? "eyePiece=4.4" : "User=Alice"))
                        << SettingsFileText();
                }
                if (road.closes)
                {
                    EXPECT_TRUE(PumpUntil([&] { return !frame; }, 3000)) << "the program did not end";
                }
            }
            if (frame)
            {
                // The next case starts from the settings file as it was.
                for (size_t i = 0; i < Notebook()->GetPageCount(); ++i)
                    Page(i)->SetModified(false);
                frame->Destroy();
                PumpUntil([&] { return !frame; }, 3000);
            }
            wxLogNull quiet;
            wxRemoveFile(GetSettingsDirectory().GetPath() + "/" + Configuration::GetSettingsFileName(1));
        }
    }
}

// Another program's window given the keyboard, or the window minimised, while Tissue length holds
// "0." (on its way to 0.5) or "12" brought two refusal boxes on top of each other, and the typed
// text was thrown away. Leaving the window judges nothing and keeps the text; back in the window,
// the value is judged once when the field is left.
TEST_F(TypedSettings, LeavingTheWindowKeepsTheText)
{
    struct Case
    {
        const char* what;
        bool minimise;
        const char* typed;
        const char* then; // typed on coming back
        bool refused;
    };
    const Case cases[] = {
        {"another window, half typed", false, "0.", "5", false},
        {"another window, out of range", false, "12", "", true},
        {"minimised, half typed", true, "0.", "5", false},
        {"minimised, out of range", true, "12", "", true},
    };
    auto* other = new wxFrame(nullptr, wxID_ANY, "another program", wxPoint(700, 500), wxSize(300, 200));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        wxTextCtrl* field = Field(501);
        const wxString shownBefore = field->GetValue();
        Type(field, c.typed);

        RealBoxes boxes;
        if (c.minimise)
        {
            frame->Iconize(true);
            PumpUntil([&] { return !frame->IsActive(); }, 2000);
            PumpUntil([] { return false; }, 500);
            frame->Iconize(false);
        }
        else
        {
            other->Show();
            other->Raise();
            wxUIActionSimulator input;
            input.MouseMove(other->GetScreenRect().GetPosition() + other->GetSize() / 2);
            PumpUntil([] { return false; }, 50);
            input.MouseClick();
            PumpUntil([&] { return other->IsActive(); }, 2000);
            PumpUntil([] { return false; }, 500);
            other->Hide();
        }
        EXPECT_EQ(boxes.captions, std::vector<wxString>{}) << "judged on leaving the window";
        EXPECT_EQ(field->GetValue(), c.typed) << "the typed text was not kept";

        // Back in the window, where the field has the keyboard again.
        frame->Raise();
        PumpUntil([&] { return frame->IsActive() && wxWindow::FindFocus() == field && boxes.open() == 0; }, 3000);
        ASSERT_EQ(wxWindow::FindFocus(), field);
        field->SetInsertionPointEnd();
        wxUIActionSimulator input;
        input.Text(c.then);
        PumpUntil([&] { return field->GetValue() == wxString(c.typed) + c.then; }, 2000);
        input.Char(WXK_TAB);
        PumpUntil([&] { return wxWindow::FindFocus() != field && boxes.open() == 0; }, 5000);
        PumpUntil([&] { return boxes.open() == 0; }, 3000);
        if (c.refused)
        {
            EXPECT_EQ(boxes.captions, std::vector<wxString>{"Validation conflict"});
            EXPECT_EQ(field->GetValue(), shownBefore);
        }
        else
        {
            EXPECT_EQ(boxes.captions, std::vector<wxString>{});
            EXPECT_EQ(Page(0)->GetConfiguration().eyePiece, 0.5);
        }
    }
    other->Destroy();
}

// With unsaved readings, a close request, File > New or File > Open while Tissue length held "12"
// showed the refusal on top of their question, both for real. The refusal comes alone, and the
// question only when the command is given again; Return on it (No) keeps the program and the data.
TEST_F(TypedSettings, RefusalBeforeTheQuestion)
{
    struct Case
    {
        const char* what;
        const char* asks;
        std::function<void()> take;
    };
    const Case cases[] = {
        {"close request", "Vantrel", [this] { EXPECT_TRUE(RequestCloseFromOutside(frame)); }},
        {"File > New", "New", [this] { ChooseFromFileMenu(0); }},
        {"File > Open", "Load file", [this] { ChooseFromFileMenu(1); }},
    };
    QelNormTab* page = Page(0);
    page->SetInitialReading(500, 1.0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        wxTextCtrl* field = Field(501);
        const wxString shownBefore = field->GetValue();
        Type(field, "12");
        for (const char* expected : {"Validation conflict", c.asks})
        {
            RealBoxes boxes;
            c.take();
            PumpUntil([&] { return !boxes.captions.empty() && boxes.open() == 0; }, 5000);
            PumpUntil([&] { return boxes.open() == 0; }, 3000);
            PumpUntil([] { return false; }, 300);
            EXPECT_EQ(boxes.captions, std::vector<wxString>{expected});
            ASSERT_TRUE(frame);
            EXPECT_EQ(field->GetValue(), shownBefore);
            EXPECT_TRUE(page->GetCalculation()->HasZeroPoint());
        }
    }
}

// A paste into the user whose text repeats what follows it took the user's own characters away:
// "klm" pasted after "j " in "abcdefghij klmnopqr" (19 of 20) gave "abcdefghij klmknopqr". Only
// pasted characters give way, wherever the paste goes: by Ctrl+V at the cursor, over a selection,
// or by a middle click in the description, which leaves the cursor where it was.
TEST_F(TypedSettings, OnlyPastedCharactersGiveWay)
{
    struct Case
    {
        const char* what;
        bool description;
        wxString before;
        long at;          // where the paste goes (the cursor, or the middle click)
        long selectedTo;  // the end of a selection it replaces, or -1
        bool middleClick;
        wxString pasted;
        wxString after;
    };
    const wxString filler(wxUniChar('x'), 180);
    const Case cases[] = {
        {"Ctrl+V at the cursor", false, "abcdefghij klmnopqr", 11, -1, false, "klm", "abcdefghij kklmnopqr"},
        {"Ctrl+V over a selection", false, "abcdefghij klmnopqr", 11, 12, false, "klmk",
         "abcdefghij kllmnopqr"},
        {"middle click in the description", true, "abcdefghij klmnopqr" + filler, 11, -1, true, "klm",
         "abcdefghij kklmnopqr" + filler},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        wxTextCtrl* field = c.description ? DescriptionField() : UserField();
        ASSERT_TRUE(field);
        // Typed as the user types it.
        Type(field, c.before);
        ASSERT_EQ(field->GetValue(), c.before);
        ASSERT_TRUE(wxTheClipboard->Open());
        wxTheClipboard->UsePrimarySelection(c.middleClick);
        wxTheClipboard->SetData(new wxTextDataObject(c.pasted));
        wxTheClipboard->UsePrimarySelection(false);
        wxTheClipboard->Close();
        wxUIActionSimulator input;
        if (c.middleClick)
        {
            field->SetInsertionPointEnd();
            wxPoint at = field->PositionToCoords(c.at);
            ASSERT_NE(at, wxDefaultPosition);
            at.x += 1;
            at.y += field->GetCharHeight() / 2;
            input.MouseMove(field->ClientToScreen(at));
            PumpUntil([] { return false; }, 100);
            input.MouseClick(wxMOUSE_BTN_MIDDLE);
        }
        else
        {
            if (c.selectedTo >= 0)
                field->SetSelection(c.at, c.selectedTo);
            else
                field->SetInsertionPoint(c.at);
            input.Char('v', wxMOD_CONTROL);
        }
        PumpUntil([&] { return field->GetValue() != c.before; }, 3000);
        PumpUntil([] { return false; }, 300);
        EXPECT_EQ(field->GetValue(), c.after);
    }
    // The clipboard keeps the primary selection's text apart from its own, and frees only the one
    // in use when cleared.
    ASSERT_TRUE(wxTheClipboard->Open());
    for (const bool primary : {true, false})
    {
        wxTheClipboard->UsePrimarySelection(primary);
        wxTheClipboard->Clear();
    }
    wxTheClipboard->Close();
}
