// What a user does to the points of a chamber on the main window, with the real mouse and keys
// (also run under a window manager): the grid's context menu acts on the row under the pointer,
// Return on the delete question keeps the reading, and the reading editor refuses a micrometer
// that is not above 0 on each road that opens it.
#include "ChangeReadingTesting.h"
#include "HandEntry.h"
#include "ModalTesting.h"
#include "ShellFixture.h"

#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new ShellEnvironment);

// The points typed in by hand, the zero point first: grid row r shows kTyped[r].
const int kTyped[] = {1000, 1100, 1200, 1300};

bool UnderWindowManager()
{
    return wxGetEnv("VANTREL_UNDER_WM", nullptr);
}

// The micrometers of the readings after the zero point.
std::vector<double> Micrometers(const QelNormTab* page)
{
    std::vector<double> micrometers;
    for (const auto& reading : page->GetCalculation()->m_Readings)
        micrometers.push_back(reading.micrometer);
    return micrometers;
}

// The grid's selected rows.
std::vector<int> SelectedRows(const wxGrid* grid)
{
    const wxArrayInt rows = grid->GetSelectedRows();
    return std::vector<int>(rows.begin(), rows.end());
}

// What the display shows in the rectangle, other windows (an open menu) included.
wxImage ScreenPicture(const wxRect& rect)
{
    wxBitmap bitmap(rect.GetSize());
    {
        wxMemoryDC memory(bitmap);
        wxScreenDC screen;
        memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    }
    return bitmap.ConvertToImage();
}

// Chooses an entry of the grid's context menu as a user does: a right click on the row, then Down
// until the entry is highlighted, then Return. A menu that does not offer the entry is closed with
// Escape, so that the test cannot hang in the menu's loop.
class PointMenu
{
public:
    PointMenu(QelNormTab* page, const wxGrid* grid, wxWindow* picture) : m_page(page), m_grid(grid), m_picture(picture)
    {
        m_page->Bind(wxEVT_MENU_OPEN, m_onOpen);
        m_page->Bind(wxEVT_MENU_HIGHLIGHT, m_onHighlight);
        m_page->Bind(wxEVT_MENU_CLOSE, m_onClose);
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
    }
    ~PointMenu()
    {
        EXPECT_TRUE(m_page->Unbind(wxEVT_MENU_OPEN, m_onOpen));
        EXPECT_TRUE(m_page->Unbind(wxEVT_MENU_HIGHLIGHT, m_onHighlight));
        EXPECT_TRUE(m_page->Unbind(wxEVT_MENU_CLOSE, m_onClose));
    }

    // Right-clicks at the point of the screen and chooses the entry; returns once the menu has
    // closed, or did not open.
    void Choose(const wxPoint& where, int entry)
    {
        m_entry = entry;
        m_opened = m_closed = m_chosen = false;
        m_highlighted = wxID_NONE;
        m_ticks = 0;
        wxUIActionSimulator input;
        input.MouseMove(where);
        PumpUntil([] { return false; }, 50);
        m_timer.Start(100);
        input.MouseClick(wxMOUSE_BTN_RIGHT);
        PumpUntil([&] { return m_closed || (!m_opened && m_ticks > 20); }, 10000);
        m_timer.Stop();
        PumpUntil([] { return false; }, 100);
    }

    bool opened() const { return m_opened; }
    bool chosen() const { return m_chosen; }
    // The grid's selection while the menu was open.
    const std::vector<int>& selection() const { return m_selection; }
    // The window on the screen with the menu open.
    const wxImage& picture() const { return m_image; }

private:
    // Every 100 ms: once the menu has been up a while, notes the selection and the picture, then
    // moves down the entries until the wanted one is highlighted, and chooses it.
    void Tick()
    {
        ++m_ticks;
        if (!m_opened || m_closed || m_chosen)
            return;
        const int open = m_ticks - m_openedAt;
        if (open < 3)
            return;
        if (open == 3)
        {
            m_selection = SelectedRows(m_grid);
            m_image = ScreenPicture(m_picture->GetScreenRect());
        }
        wxUIActionSimulator input;
        if (m_highlighted == m_entry)
        {
            input.Char(WXK_RETURN);
            m_chosen = true;
        }
        else
        {
            input.Char(open < 10 ? WXK_DOWN : WXK_ESCAPE);
        }
    }

    QelNormTab* m_page;
    const wxGrid* m_grid;
    wxWindow* m_picture;
    int m_entry = wxID_NONE;
    bool m_opened = false, m_closed = false, m_chosen = false;
    int m_highlighted = wxID_NONE;
    int m_ticks = 0;
    int m_openedAt = 0;
    std::vector<int> m_selection;
    wxImage m_image;
    wxTimer m_timer;
    std::function<void(wxMenuEvent&)> m_onOpen = [this](wxMenuEvent& event) {
        m_opened = true;
        m_openedAt = m_ticks;
        event.Skip();
    };
    std::function<void(wxMenuEvent&)> m_onHighlight = [this](wxMenuEvent& event) {
        m_highlighted = event.GetMenuId();
        event.Skip();
    };
    std::function<void(wxMenuEvent&)> m_onClose = [this](wxMenuEvent& event) {
        m_closed = true;
        event.Skip();
    };
};

// Answers the dialogs a chosen entry opens: the reading editor with its micrometer moved by 10
// (what it showed is kept), the delete question with Yes (its text is kept). Any other dialog
// fails the test and is cancelled.
class PointAnswers : public wxModalDialogHook
{
public:
    PointAnswers() { Register(); }
    ~PointAnswers() override { Unregister(); }

    std::vector<double> edited;     // micrometers the editor opened with
    std::vector<wxString> questions; // texts of the message boxes

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* editor = dynamic_cast<ChangeReading*>(dialog))
        {
            edited.push_back(editor->micrometer);
            editor->micrometer += 10;
            return wxID_OK;
        }
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
        {
            questions.push_back(box->GetMessage());
            return wxID_YES;
        }
        ADD_FAILURE() << "unexpected dialog: " << dialog->GetTitle();
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

class PageActionsTest : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // The page's start-up work, which writes the micrometer field, has run.
        PumpUntil([] { return false; }, 300);
        page = Page(0);
        grid = wxDynamicCast(page->FindWindow(ID_READINGS_GRID), wxGrid);
        ASSERT_TRUE(grid);
    }

    // The points typed in as a user does, through the page's field and button.
    void TypeInPoints()
    {
        auto* field = wxDynamicCast(page->FindWindow(ID_MICROMETER), wxTextCtrl);
        auto* button = wxDynamicCast(page->FindWindow(ID_ADD_POINT), wxButton);
        ASSERT_TRUE(field && button);
        double force = 0.5;
        for (int micrometer : kTyped)
        {
            ASSERT_TRUE(TypePoint(field, button, micrometer, force)) << "the reading editor did not open";
            force += 1.5;
        }
        ASSERT_EQ(page->GetCalculation()->m_Readings.size(), 3u);
    }

    // The same points, straight into the page.
    void PutPoints()
    {
        page->SetInitialReading(kTyped[0], 0.5);
        for (size_t i = 1; i < std::size(kTyped); ++i)
            page->AddReading(kTyped[i], 0.5 + 1.5 * static_cast<double>(i));
    }

    bool TypeOnPoints(int command, const char* micrometer, const char* force, OnlyTheReadingEditor& editors);

    // The middle of a cell of the row, on the screen.
    wxPoint CellOnScreen(int row) const
    {
        const wxRect cell = grid->CellToRect(row, 1);
        const wxPoint middle = grid->CalcScrolledPosition(cell.GetPosition() + cell.GetSize() / 2);
        return grid->GetGridWindow()->ClientToScreen(middle);
    }

    // A left click on the row, as a user selects it.
    void ClickRow(int row) const
    {
        wxUIActionSimulator input;
        input.MouseMove(CellOnScreen(row));
        PumpUntil([] { return false; }, 50);
        input.MouseClick();
        PumpUntil([&] { return SelectedRows(grid) == std::vector<int>{row}; }, 2000);
    }

    // The menu command as the grid's context menu sends it.
    void SendMenu(int id) const
    {
        wxCommandEvent event(wxEVT_MENU, id);
        page->GetEventHandler()->ProcessEvent(event);
    }

    QelNormTab* page = nullptr;
    wxGrid* grid = nullptr;
};

// A right click acted on the first selected row, not on the one under the pointer: with the 1100
// row selected, "Delete point" on the 1300 row deleted 1100, and "Change point" opened the editor
// on it. The right click selects the row under the pointer first, so that the highlighted row is
// the one acted on; the zero point's row is no exception, and without a zero point no menu opens.
TEST_F(PageActionsTest, ContextMenuActsOnTheRowUnderThePointer)
{
    const struct
    {
        const char* name;
        bool points;
        int selected; // by a left click first
        int clicked;  // right-clicked
        int entry;
        std::vector<double> edited; // micrometers the editor opened with
        std::vector<wxString> questions;
        std::vector<double> readings; // afterwards
    } cases[] = {
        {"Delete point", true, 1, 3, ID_DELETE_POINT, {}, {"Delete reading ?"}, {1100, 1200}},
        {"Change point", true, 1, 3, ID_CHANGE_POINT, {1300}, {}, {1100, 1200, 1310}},
        {"Change point on the zero point", true, 2, 0, ID_CHANGE_POINT, {1000}, {}, {1100, 1200, 1300}},
        {"no zero point", false, 1, 1, ID_CHANGE_POINT, {}, {}, {}},
    };
    const wxString suffix = UnderWindowManager() ? "_wm" : "";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        page->ClearAllReadings();
        if (c.points)
            TypeInPoints();
        ClickRow(c.selected);
        ASSERT_EQ(SelectedRows(grid), std::vector<int>{c.selected}) << "the left click did not select";

        PointAnswers answers;
        PointMenu menu(page, grid, frame);
        menu.Choose(CellOnScreen(c.clicked), c.entry);
        EXPECT_EQ(menu.opened(), c.points);
        if (!c.points)
            continue;
        EXPECT_TRUE(menu.chosen()) << "the entry was not offered";
        EXPECT_EQ(menu.selection(), std::vector<int>{c.clicked}) << "the clicked row is not the highlighted one";
        EXPECT_EQ(answers.edited, c.edited);
        EXPECT_EQ(answers.questions, c.questions);
        EXPECT_EQ(Micrometers(page), c.readings);
        EXPECT_EQ(page->GetCalculation()->m_X0, c.clicked == 0 ? 1010 : 1000);
        if (c.entry == ID_CHANGE_POINT && c.clicked == 3)
        {
            // For people to look at: the right-clicked row highlighted, its menu open.
            EXPECT_TRUE(menu.picture().IsOk());
            menu.picture().SaveFile(VANTREL_TEST_OUTPUT_DIR "/page-actions-right-click" + suffix + ".png",
                                    wxBITMAP_TYPE_PNG);
        }
    }
}

// "Delete reading ?" took Yes as its default button, so Return deleted the reading. No is the
// default (the text unchanged); only Yes consents. On the real box under a window manager (which
// gives the box the focus as a desktop does), Return keeps the reading.
TEST_F(PageActionsTest, ReturnOnTheDeleteQuestionKeepsTheReading)
{
    PutPoints();
    grid->SelectRow(2);
    MessageSeen seen;
    wxTEST_DIALOG(SendMenu(ID_DELETE_POINT), ExpectMessage(wxNO, &seen));
    EXPECT_EQ(seen.message, "Delete reading ?");
    EXPECT_EQ(seen.caption, "Chamber 1");
    EXPECT_TRUE(seen.style & wxYES_NO);
    EXPECT_TRUE(seen.style & wxNO_DEFAULT);
    EXPECT_EQ(Micrometers(page), (std::vector<double>{1100, 1200, 1300}));

    if (!UnderWindowManager())
        return;
    const ReturnOnBox answer = PressReturnWhile([&] { SendMenu(ID_DELETE_POINT); });
    EXPECT_TRUE(answer.pressed) << "the question was not shown";
    EXPECT_FALSE(answer.escapeNeeded) << "Return did not answer the question";
    EXPECT_EQ(Micrometers(page), (std::vector<double>{1100, 1200, 1300})) << "Return deleted the reading";
}

// The reading editor opened by a command, run for real; during runs once it is up, and an editor
// still open afterwards is cancelled, so that a failure never hangs the test.
void WhileEditorOpen(wxWindow* window, const std::function<void()>& open,
                     const std::function<void(ChangeReading*)>& during)
{
    bool ran = false;
    window->CallAfter([&] {
        ChangeReading* editor = nullptr;
        PumpUntil(
            [&] {
                for (wxWindow* top : wxTopLevelWindows)
                {
                    editor = dynamic_cast<ChangeReading*>(top);
                    if (editor && editor->IsModal() && editor->IsShownOnScreen())
                        return true;
                }
                editor = nullptr;
                return false;
            },
            5000);
        ran = true;
        if (!editor)
        {
            ADD_FAILURE() << "the reading editor did not open";
            return;
        }
        during(editor);
        if (editor->IsModal())
            editor->EndModal(wxID_CANCEL);
    });
    open();
    EXPECT_TRUE(ran);
}

// Puts the text into the field with real keys (an empty text by deleting what it shows).
void TypeInto(wxTextCtrl* field, const char* text)
{
    field->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == field; }, 3000));
    field->SelectAll();
    wxUIActionSimulator keys;
    if (*text)
        keys.Text(text);
    else
        keys.Char(WXK_DELETE);
    ASSERT_TRUE(PumpUntil([&] { return field->GetValue() == text; }, 3000)) << "typed \"" << text << "\"";
}

// On the page's points, with row 1 selected, opens the reading editor by the command (of the main
// window, or the grid's change entry), types the force (nullptr: left as shown) and the micrometer
// into it with real keys, and presses Return; whether the editor stayed open (it is cancelled then).
bool PageActionsTest::TypeOnPoints(int command, const char* micrometer, const char* force,
                                   OnlyTheReadingEditor& editors)
{
    page->ClearAllReadings();
    PutPoints();
    editors.refusals.clear();
    grid->SelectRow(1);
    bool stayedOpen = false;
    WhileEditorOpen(
        frame, [&] { command == ID_CHANGE_POINT ? SendMenu(command) : Command(command); },
        [&](ChangeReading* editor) {
            if (force)
                TypeInto(EditorFields::Force(editor), force);
            TypeInto(EditorFields::Micrometer(editor), micrometer);
            wxUIActionSimulator().Char(WXK_RETURN);
            PumpUntil([&] { return !editor->IsModal() || !editors.refusals.empty(); }, 3000);
            PumpUntil([] { return false; }, 100);
            stayedOpen = editor->IsModal();
            if (stayedOpen)
            {
                EXPECT_EQ(EditorFields::Micrometer(editor)->GetValue(), micrometer);
            }
        });
    return stayedOpen;
}

// An empty micrometer was taken as 0: File > Add manual reading with both fields empty and Return
// added the point (0, 0.00), an inner circumference below zero from which every later result was
// computed; clearing the micrometer in "Change point" moved the reading to 0 the same way. The
// editor refuses a micrometer that is not above 0 as it refuses one above its range; an empty
// force stays 0, a real force.
TEST_F(PageActionsTest, EditorRefusesAMicrometerNotAboveZero)
{
    const char* const refusal = "Validation conflict: Micrometer must be a number from 1 to 99999.";
    const struct
    {
        const char* name;
        int command; // of the main window, or the grid's change entry for row 1
        const char* micrometer;
        const char* force; // nullptr: left as shown
        std::vector<double> readings; // afterwards
    } cases[] = {
        {"File > Add manual reading, both empty", ID_ADD_MANUAL_READING, "", "", {1100, 1200, 1300}},
        {"Change point, micrometer cleared", ID_CHANGE_POINT, "", nullptr, {1100, 1200, 1300}},
        {"File > Add manual reading, empty force", ID_ADD_MANUAL_READING, "1400", "", {1100, 1200, 1300, 1400}},
    };
    OnlyTheReadingEditor editors;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const bool stayedOpen = TypeOnPoints(c.command, c.micrometer, c.force, editors);
        const bool refused = c.readings.size() == 3;
        EXPECT_EQ(stayedOpen, refused);
        EXPECT_EQ(editors.refusals, refused ? std::vector<std::string>{refusal} : std::vector<std::string>{});
        EXPECT_EQ(Micrometers(page), c.readings);
        EXPECT_EQ(page->GetCalculation()->m_X0, 1000);
        EXPECT_EQ(page->GetCalculation()->m_Readings.back().force, refused ? 5.0 : 0.0);
    }
}

// The reading editor's fields and the page's micrometer field keep exactly what is typed, every
// key of it, and the text is taken as a plain decimal number or refused whole: OK in the editor
// refuses a value out of range, with more decimals than the field shows, or that is no number (a
// sign, a letter, an inner blank, a second separator), naming the field and its range as it can be
// typed, and the editor stays open; Add Point refuses such a micrometer with "Reading is out of
// bounds". Nothing is added or changed then. A decimal comma is the decimal point, blanks around
// the number do not count, and values in range are taken as typed.
TEST_F(PageActionsTest, TypedReadingIsTakenOrRefusedWhole)
{
    const std::string micrometerRefusal = "Validation conflict: Micrometer must be a number from 1 to 99999.";
    const std::string forceRefusal = "Validation conflict: Force (mN) must be a number from 0.00 to 2000.00.";
    const struct
    {
        const char* name;
        int command; // of the main window, or the grid's change entry for row 1
        const char* micrometer;
        const char* force;
        std::string refusal; // empty: taken
        std::vector<double> readings;
        double lastForce;
    } cases[] = {
        {"manual reading, micrometer 123456", ID_ADD_MANUAL_READING, "123456", "4", micrometerRefusal,
         {1100, 1200, 1300}, 5.0},
        {"manual reading, force 2500 mN", ID_ADD_MANUAL_READING, "1400", "2500", forceRefusal, {1100, 1200, 1300}, 5.0},
        {"manual reading, force with three decimals", ID_ADD_MANUAL_READING, "1400", "12.345",
         "Validation conflict: Force (mN) must be a number from 0.00 to 2000.00 with at most 2 decimals.",
         {1100, 1200, 1300}, 5.0},
        {"manual reading, micrometer with a decimal", ID_ADD_MANUAL_READING, "1400.5", "4",
         "Validation conflict: Micrometer must be a whole number from 1 to 99999.", {1100, 1200, 1300}, 5.0},
        {"change point, micrometer 123456", ID_CHANGE_POINT, "123456", "2", micrometerRefusal, {1100, 1200, 1300}, 5.0},
        {"change point, force 2500 mN", ID_CHANGE_POINT, "1150", "2500", forceRefusal, {1100, 1200, 1300}, 5.0},
        {"manual reading, micrometer with a decimal comma", ID_ADD_MANUAL_READING, "1,5", "4",
         "Validation conflict: Micrometer must be a whole number from 1 to 99999.", {1100, 1200, 1300}, 5.0},
        {"manual reading, micrometer with a letter", ID_ADD_MANUAL_READING, "14o0", "4", micrometerRefusal,
         {1100, 1200, 1300}, 5.0},
        {"change point, micrometer with a blank inside", ID_CHANGE_POINT, "1 150", "2", micrometerRefusal,
         {1100, 1200, 1300}, 5.0},
        {"change point, force with a sign", ID_CHANGE_POINT, "1150", "-2", forceRefusal, {1100, 1200, 1300}, 5.0},
        {"change point, force with two points", ID_CHANGE_POINT, "1150", "1.2.5", forceRefusal, {1100, 1200, 1300},
         5.0},
        {"manual reading, force with a decimal comma", ID_ADD_MANUAL_READING, "1400", "1,25", "",
         {1100, 1200, 1300, 1400}, 1.25},
        {"manual reading in range", ID_ADD_MANUAL_READING, "99999", "1999.99", "", {1100, 1200, 1300, 99999},
         1999.99},
        {"change point in range", ID_CHANGE_POINT, "1150", "2.50", "", {1150, 1200, 1300}, 5.0},
    };
    OnlyTheReadingEditor editors;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const bool stayedOpen = TypeOnPoints(c.command, c.micrometer, c.force, editors);
        EXPECT_EQ(stayedOpen, !c.refusal.empty());
        EXPECT_EQ(editors.refusals, c.refusal.empty() ? std::vector<std::string>{} : std::vector{c.refusal});
        EXPECT_EQ(Micrometers(page), c.readings);
        EXPECT_EQ(page->GetCalculation()->m_X0, 1000);
        EXPECT_EQ(page->GetCalculation()->m_Readings.back().force, c.lastForce);
    }

    // The page's field: out of bounds unless it holds a whole number from 1 to 99999.
    page->ClearAllReadings();
    PutPoints();
    auto* field = wxDynamicCast(page->FindWindow(ID_MICROMETER), wxTextCtrl);
    ASSERT_TRUE(field);
    for (const char* typed : {"123456", "1500.5", "1,5", "-1500", "15 00", "1500x"})
    {
        SCOPED_TRACE(typed);
        MessageSeen seen;
        wxTEST_DIALOG(
            {
                TypeInto(field, typed);
                wxUIActionSimulator().Char(WXK_RETURN);
                PumpUntil([&] { return !seen.message.empty(); }, 3000);
            },
            ExpectMessage(wxOK, &seen));
        EXPECT_EQ(seen.message, "Reading is out of bounds");
        EXPECT_EQ(field->GetValue(), typed);
        EXPECT_EQ(Micrometers(page), (std::vector<double>{1100, 1200, 1300}));
    }

    // Blanks around the number do not count.
    for (const char* typed : {"1500", " 1500 "})
    {
        SCOPED_TRACE(typed);
        wxString opened;
        wxTimer answer;
        answer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            for (wxWindow* top : wxTopLevelWindows)
            {
                auto* editor = dynamic_cast<ChangeReading*>(top);
                if (editor && editor->IsModal() && editor->IsShownOnScreen())
                {
                    opened = EditorFields::Micrometer(editor)->GetValue();
                    editor->EndModal(wxID_CANCEL);
                }
            }
        });
        answer.Start(50);
        TypeInto(field, typed);
        wxUIActionSimulator().Char(WXK_RETURN);
        PumpUntil([&] { return !opened.empty(); }, 5000);
        answer.Stop();
        EXPECT_EQ(opened, "1500");
    }
}

// Types into the reading editor once it is open, with the keyboard where the editor put it: the
// keys into its micrometer field, then Return. An editor still open two seconds later is cancelled,
// so that a failure never hangs the test.
class TypeIntoEditor
{
public:
    explicit TypeIntoEditor(const char* keys) : m_keys(keys)
    {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
        m_timer.Start(50);
    }

    bool typed = false; // the keys went to the editor's micrometer field

private:
    void Tick()
    {
        ChangeReading* editor = nullptr;
        for (wxWindow* top : wxTopLevelWindows)
        {
            auto* dialog = dynamic_cast<ChangeReading*>(top);
            if (dialog && dialog->IsModal() && dialog->IsShownOnScreen())
                editor = dialog;
        }
        if (!editor)
            return;
        if (++m_ticks > 40)
        {
            ADD_FAILURE() << (typed ? "the editor stayed open" : "the micrometer field did not get the keyboard");
            editor->EndModal(wxID_CANCEL);
            return;
        }
        if (!typed && wxWindow::FindFocus() == EditorFields::Micrometer(editor))
        {
            wxUIActionSimulator keys;
            keys.Text(m_keys);
            keys.Char(WXK_RETURN);
            typed = true;
        }
    }

    const char* m_keys;
    int m_ticks = 0;
    wxTimer m_timer;
};

// A reading editor that opens with a micrometer has it selected, so that what is typed replaces
// it rather than joining it: Change point on a reading, and Add Point offline with the page's
// micrometer.
TEST_F(PageActionsTest, TypingReplacesTheMicrometerTheEditorOpensWith)
{
    OnlyTheReadingEditor editors;
    page->SetInitialReading(500, 0.5);
    page->AddReading(600, 2.0);
    ClickRow(1);
    ASSERT_EQ(SelectedRows(grid), std::vector<int>{1});
    {
        TypeIntoEditor typing("65");
        SendMenu(ID_CHANGE_POINT);
        EXPECT_TRUE(typing.typed);
    }
    EXPECT_EQ(Micrometers(page), std::vector<double>{65});

    auto* field = wxDynamicCast(page->FindWindow(ID_MICROMETER), wxTextCtrl);
    ASSERT_TRUE(field);
    TypeInto(field, "1100");
    {
        TypeIntoEditor typing("1150");
        wxUIActionSimulator().Char(WXK_RETURN);
        PumpUntil([&] { return page->GetCalculation()->m_Readings.size() == 2; }, 5000);
        EXPECT_TRUE(typing.typed);
    }
    EXPECT_EQ(Micrometers(page), (std::vector<double>{65, 1150}));
    EXPECT_EQ(page->GetCalculation()->m_X0, 500);
    EXPECT_EQ(editors.refusals, std::vector<std::string>{});
}

// The editor's button mnemonics (Alt+C for Cancel) work while either number field has the focus:
// no field keeps such a key to itself.
TEST_F(PageActionsTest, EditorButtonMnemonicsWorkFromItsFields)
{
    OnlyTheReadingEditor editors;
    for (const bool micrometer : {true, false})
    {
        SCOPED_TRACE(micrometer ? "micrometer" : "force");
        bool ended = false;
        int result = 0;
        WhileEditorOpen(
            frame, [&] { Command(ID_ADD_MANUAL_READING); },
            [&](ChangeReading* editor) {
                wxTextCtrl* field = micrometer ? EditorFields::Micrometer(editor) : EditorFields::Force(editor);
                TypeInto(field, "12");
                wxUIActionSimulator().Char('c', wxMOD_ALT);
                ended = PumpUntil([&] { return !editor->IsModal(); }, 3000);
                result = editor->GetReturnCode();
            });
        EXPECT_TRUE(ended) << "Alt+C did not close the editor";
        EXPECT_EQ(result, wxID_CANCEL);
        EXPECT_TRUE(page->GetCalculation()->m_Readings.empty());
    }
}
} // namespace
