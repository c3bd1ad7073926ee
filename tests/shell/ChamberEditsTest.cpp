// A chamber page on the main window as a user edits it with the real keys and mouse (also run under
// a window manager): a settings field left after a data file brought values beyond the panel's
// ranges, and the grid's rows as points are added beyond those it has room for.
#include "HandEntry.h"
#include "HidSimulator.h"
#include "LibcFaults.h"
#include "ModalTesting.h"
#include "SettingsDlg.h"
#include "ShellFixture.h"

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/ffile.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <tuple>
#include <vector>

namespace
{
testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new ShellEnvironment);

wxString PictureSuffix()
{
    return wxGetEnv("VANTREL_UNDER_WM", nullptr) ? "_wm" : "";
}

// The settings a chamber computes with: tissue length, target pressure, normalization factor.
using Settings = std::tuple<double, double, double>;

Settings InConfiguration(QelNormTab* page)
{
    const Configuration& c = page->GetConfiguration();
    return {c.eyePiece, c.targetPressure, c.ic};
}

Settings InCalculation(QelNormTab* page)
{
    const Calculation& c = *page->GetCalculation();
    return {c.m_TensionDivisor / 2, c.m_TargetPressure, c.m_NormalizationFactor};
}

wxString FileText(const wxString& path)
{
    wxString text;
    if (wxFileExists(path))
        wxFFile(path).ReadAll(&text);
    return text;
}

// Types the text into the field with the keys (or pastes it) and leaves the field with Tab: false
// when the field did not take the focus or the text.
bool TypeAndLeave(wxTextCtrl* field, const wxString& text, bool paste)
{
    if (!EnterText(field, text, paste) || !PumpUntil([&] { return field->GetValue() == text; }, 3000))
        return false;
    wxUIActionSimulator().Char(WXK_TAB);
    return PumpUntil([&] { return wxWindow::FindFocus() != field; }, 3000);
}

using ChamberEdits = FolderFrameTest;

// A data file may hold settings beyond the panel's ranges. With its tissue length of 50 loaded,
// leaving the target pressure must not be refused in the name of the tissue length. Only the field
// left is judged and taken; the file's tissue length stays in the settings, the calculation and its
// field until the user edits it, and the chamber's settings file is not touched by a data file's
// settings.
TEST_F(ChamberEdits, OnlyTheFieldLeftIsJudged)
{
    const wxString file = PathOf("long tissue.xml");
    wxString chamber = ChamberFixture(1);
    ASSERT_EQ(chamber.Replace("<EyePiece>2.00</EyePiece>", "<EyePiece>50</EyePiece>"), 1u);
    ASSERT_TRUE(wxFFile(file, "w").Write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Normalization>" + chamber +
                                          "</Normalization>\n"));
    const wxString settingsFile = GetSettingsDirectory().GetPath() + "/01 Settings.ini";

    const struct
    {
        const char* what;
        int id;
        const char* typed;
        bool paste;          // else typed with keys
        const char* refusal; // empty when the value is taken
        Settings after;
        const char* tissueShown;
    } cases[] = {
        {"target pressure taken", 502, "10", false, "", {50, 10, 0.9}, "50.00"},
        {"normalization factor taken", 503, "1.5", false, "", {50, 13.3, 1.5}, "50.00"},
        {"target pressure refused", 502, "40", false, "Target pressure must be a number from 0.00 to 33.33.",
         {50, 13.3, 0.9}, "50.00"},
        {"tissue length edited", 501, "2.5", false, "", {2.5, 13.3, 0.9}, "2.50"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        QelNormTab* page = Page(0);
        // A setting taken is unsaved data: Open asks before replacing it.
        if (page->IsModified())
        {
            wxTEST_DIALOG(Command(ID_OPEN), ExpectMessage(wxYES), ExpectFile(file));
        }
        else
        {
            wxTEST_DIALOG(Command(ID_OPEN), ExpectFile(file));
        }
        ASSERT_EQ(page->GetFileName(), "long tissue");
        ASSERT_EQ(InConfiguration(page), Settings(50, 13.3, 0.9));
        const wxString settingsBefore = FileText(settingsFile);
        auto* field = wxDynamicCast(page->FindWindow(c.id), wxTextCtrl);
        ASSERT_TRUE(field);
        const wxString shownBefore = field->GetValue();

        MessageSeen seen;
        if (*c.refusal)
        {
            wxTEST_DIALOG(EXPECT_TRUE(TypeAndLeave(field, c.typed, c.paste)), ExpectMessage(wxOK, &seen));
            EXPECT_EQ(seen.message, c.refusal);
            EXPECT_EQ(field->GetValue(), shownBefore);
        }
        else
        {
            GTestModalHook noBox;
            ASSERT_TRUE(TypeAndLeave(field, c.typed, c.paste));
        }
        EXPECT_EQ(InConfiguration(page), c.after);
        EXPECT_EQ(InCalculation(page), c.after);
        EXPECT_EQ(page->IsModified(), !*c.refusal);
        EXPECT_EQ(wxDynamicCast(page->FindWindow(501), wxTextCtrl)->GetValue(), c.tissueShown);
        EXPECT_EQ(FileText(settingsFile), settingsBefore);
    }
    Capture(frame).SaveFile(VANTREL_TEST_OUTPUT_DIR "/chamber-edits-settings" + PictureSuffix() + ".png",
                            wxBITMAP_TYPE_PNG);
}

// The grid has room for about 12 of its 16 rows, and the 13th to 16th points were added below the
// part in sight, as was the row of a reading counting down: the user did not see the point just
// taken. The row of each new point, and the row a countdown fills, come into sight; the selection,
// the cursor and the columns in view stay.
TEST_F(ChamberEdits, NewPointsRowIsInSight)
{
    QelNormTab* page = Page(0);
    auto* grid = wxDynamicCast(page->FindWindow(ID_READINGS_GRID), wxGrid);
    auto* field = wxDynamicCast(page->FindWindow(ID_MICROMETER), wxTextCtrl);
    auto* button = wxDynamicCast(page->FindWindow(ID_ADD_POINT), wxButton);
    ASSERT_TRUE(grid && field && button);

    // The page's first idle time fills its micrometer field: typing must come after it.
    PumpUntil([] { return false; }, 200);
    grid->SetGridCursor(1, 2);
    grid->SelectRow(1);
    const auto unchanged = [&] {
        int x = 0, y = 0;
        grid->GetViewStart(&x, &y);
        const wxArrayInt selected = grid->GetSelectedRows();
        return std::make_tuple(x, grid->GetGridCursorRow(), grid->GetGridCursorCol(),
                               std::vector<int>(selected.begin(), selected.end()));
    };
    const auto before = unchanged();
    const auto readings = [&] { return static_cast<int>(page->GetCalculation()->m_Readings.size()); };

    // Offline, a point is typed into the reading editor.
    const auto typeNext = [&](int row) {
        ASSERT_TRUE(TypePoint(field, button, 1000 + 50 * row, 0.2 + 0.5 * row)) << "row " << row;
        ASSERT_EQ(readings(), row);
        EXPECT_TRUE(grid->IsVisible(row, 0)) << "row " << row;
        EXPECT_EQ(unchanged(), before) << "row " << row;
    };
    // The zero point and the readings, until the next row is beyond the part in sight.
    int row = 0;
    for (; row < QelNormTab::MaxReadings && !HasFailure() && (row == 0 || grid->IsVisible(row, 0)); ++row)
        typeNext(row);
    ASSERT_FALSE(HasFailure());
    ASSERT_FALSE(grid->IsVisible(row, 0));

    // That row by a countdown on the instrument: it comes into sight as the countdown starts, and
    // holds the measured point at the end.
    const hidsim::DeviceId zelk = hidsim::Attach(hidsim::Family::Zelk);
    hidsim::SetForces(zelk, {7.0f, 7.0f, 7.0f, 7.0f});
    ASSERT_TRUE(PumpUntil([&] { return StatusText() == "Device is connected"; }, 10000));
    page->GetConfiguration().delayTime = 2;
    page->GetConfiguration().onlineAverageTime = 1;
    field->ChangeValue(wxString::Format("%d", 1000 + 50 * row));
    wxUIActionSimulator input;
    input.MouseMove(button->GetScreenRect().GetPosition() + button->GetSize() / 2);
    PumpUntil([] { return false; }, 30);
    input.MouseClick();
    EXPECT_TRUE(PumpUntil([&] { return !page->CanStartReading(); }, 3000)) << "no countdown";
    EXPECT_TRUE(grid->IsVisible(row, 0)) << "the countdown's row " << row;
    EXPECT_EQ(unchanged(), before);
    Capture(frame).SaveFile(VANTREL_TEST_OUTPUT_DIR "/chamber-edits-countdown" + PictureSuffix() + ".png",
                            wxBITMAP_TYPE_PNG);
    EXPECT_TRUE(PumpUntil([&] { return page->CanStartReading(); }, 8000)) << "the countdown did not end";
    hidsim::Detach(zelk);
    ASSERT_TRUE(PumpUntil([&] { return StatusText().empty(); }, 10000));
    ASSERT_EQ(readings(), row);
    EXPECT_TRUE(grid->IsVisible(row, 0));

    // The user looks back at the first rows; the next points are typed in again, to the last row.
    grid->Scroll(0, 0);
    while (++row <= QelNormTab::MaxReadings)
        typeNext(row);
    PumpUntil([] { return false; }, 200);
    Capture(frame).SaveFile(VANTREL_TEST_OUTPUT_DIR "/chamber-edits-last-row" + PictureSuffix() + ".png",
                            wxBITMAP_TYPE_PNG);
}

// A setting changed after Open or Save is in neither file (the settings file is not written while a
// data file's settings are in use), yet the page was not marked: the title kept the file's name,
// and closing or File > New asked nothing. A change of what the data file holds, on a page with a
// zero point, is unsaved data as a reading is; the rest is not.
TEST_F(ChamberEdits, SettingsChangesAreUnsavedData)
{
    const wxString file = PathOf("rat.xml");
    ASSERT_TRUE(wxFFile(file, "w").Write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Normalization>" +
                                          ChamberFixture(1) + "</Normalization>\n"));
    enum Start
    {
        Opened,   // File > Open of a data file
        Saved,    // points typed in, then File > Save
        NoPoints, // a page without a zero point
    };
    const struct
    {
        const char* what;
        Start start;
        int id;            // the field, or 0 for the user field
        const char* typed;
        bool unsaved;
    } cases[] = {
        {"tissue length after Open", Opened, SettingsPanel::ID_TISSUE_LENGTH, "1", true},
        {"normalization factor after Open", Opened, SettingsPanel::ID_NORMALIZATION_FACTOR, "0.8", true},
        {"delay time after Open", Opened, SettingsPanel::ID_DELAY_TIME, "5", true},
        {"user after Open", Opened, 0, "someone", true},
        {"wire diameter after Save", Saved, SettingsPanel::ID_WIRE_DIAMETER, "25", true},
        {"target pressure after Save", Saved, SettingsPanel::ID_TARGET_PRESSURE, "10", true},
        {"the same tissue length typed again", Opened, SettingsPanel::ID_TISSUE_LENGTH, "2", false},
        {"averaging time, which no data file holds", Opened, SettingsPanel::ID_AVERAGING_TIME, "7", false},
        {"tissue length without a zero point", NoPoints, SettingsPanel::ID_TISSUE_LENGTH, "1", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        QelNormTab* page = Page(0);
        if (page->IsModified())
        {
            wxTEST_DIALOG(Command(ID_NEW), ExpectMessage(wxYES));
        }
        else
        {
            GTestModalHook noBox;
            Command(ID_NEW);
        }
        if (c.start == Opened)
            wxTEST_DIALOG(Command(ID_OPEN), ExpectFile(file));
        if (c.start == Saved)
        {
            auto* micrometer = wxDynamicCast(page->FindWindow(ID_MICROMETER), wxTextCtrl);
            auto* button = wxDynamicCast(page->FindWindow(ID_ADD_POINT), wxButton);
            ASSERT_TRUE(micrometer && button);
            PumpUntil([] { return false; }, 200);
            for (const auto& [position, force] : {std::pair{1000, 0.5}, {1200, 3.0}, {1400, 9.0}})
                ASSERT_TRUE(TypePoint(micrometer, button, position, force));
            const wxString saved = PathOf(wxString(c.what) + ".xml");
            wxTEST_DIALOG(Command(ID_SAVE), ExpectFile(saved));
        }
        ASSERT_FALSE(page->IsModified());
        const wxString title = frame->GetTitle();
        auto* field =
            c.id ? wxDynamicCast(page->FindWindow(c.id), wxTextCtrl) : DescriptionOrUserField(page, InfoField::User);
        ASSERT_TRUE(field);
        {
            GTestModalHook noBox;
            ASSERT_TRUE(TypeAndLeave(field, c.typed, false));
        }
        EXPECT_EQ(page->IsModified(), c.unsaved);
        EXPECT_EQ(frame->GetTitle(), c.unsaved ? wxString("Vantrel") : title);

        // New asks before the change is lost; No keeps it.
        const Configuration before = page->GetConfiguration();
        if (c.unsaved)
        {
            MessageSeen seen;
            wxTEST_DIALOG(Command(ID_NEW), ExpectMessage(wxNO, &seen));
            EXPECT_EQ(seen.message, "There are unsaved data. Are you sure you want to continue?");
            EXPECT_TRUE(page->IsModified());
            EXPECT_EQ(ChamberXml::SettingsOf(page->GetConfiguration()), ChamberXml::SettingsOf(before));
        }
    }
}

// The chamber's settings file and "Config.ini" exist but may not be read (as root, who may read
// any file, the refusal is made in the C library's open). They are read before the window exists,
// as at start-up.
class UnreadSettings : public FolderFrameTest
{
protected:
    void SetUp() override
    {
        const wxString folder = GetSettingsDirectory().GetPath();
        ASSERT_TRUE(wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        char real[PATH_MAX];
        ASSERT_NE(::realpath(folder.fn_str(), real), nullptr);
        for (const auto& [name, text] : {std::pair{"01 Settings.ini", m_chamberText}, {"Config.ini", m_unitText}})
        {
            const wxString file = folder + "/" + name;
            if (wxFileExists(file))
            {
                ASSERT_TRUE(wxRenameFile(file, file + ".kept"));
            }
            ASSERT_TRUE(wxFFile(file, "w").Write(text));
            ASSERT_TRUE(wxFFile(file).ReadAll(&m_before[m_files.size()]));
            m_files.push_back(file);
            ::chmod(file.fn_str(), 0);
        }
        m_watch = std::make_unique<LibcFaults::Watch>(real, [](LibcFaults::Call& call) {
            const wxString path = call.path;
            const bool settings = path.EndsWith("/01 Settings.ini") || path.EndsWith("/Config.ini");
            return call.op == LibcFaults::Op::Open && settings ? EACCES : 0;
        });
        g_appConfiguration->Load();
        wxTEST_DIALOG(
            {
                FolderFrameTest::SetUp();
                PumpUntil([&] { return !m_told[1].message.empty(); }, 3000);
            },
            ExpectMessage(wxOK, &m_told[0]), ExpectMessage(wxOK, &m_told[1]));
    }

    void TearDown() override
    {
        m_watch.reset();
        FolderFrameTest::TearDown();
        for (const wxString& file : m_files)
        {
            wxRemoveFile(file);
            if (wxFileExists(file + ".kept"))
                wxRenameFile(file + ".kept", file);
        }
        // A reading that succeeds ends the guard; a missing "Config.ini" leaves the unit as it is.
        g_appConfiguration->unit = ForceUnitMode::SameAsDevice;
        g_appConfiguration->Load();
    }

    // What the files hold, read after the refusals have ended.
    wxString Held(size_t index)
    {
        m_watch.reset();
        ::chmod(m_files[index].fn_str(), 0600);
        wxString text;
        wxFFile(m_files[index]).ReadAll(&text);
        return text;
    }

    const char* const m_chamberText = "delayTime=5\neyePiece=2.5\n[Info]\nDescription=Rat aorta\nUser=Ann\n";
    const char* const m_unitText = "unit=1\n";
    std::vector<wxString> m_files;
    wxString m_before[2];
    MessageSeen m_told[2];
    std::unique_ptr<LibcFaults::Watch> m_watch;
};

// A settings file that cannot be read must never give way to the defaults plus a change: its tissue
// length, delay, description and user, and the force unit, would be lost. Each file is told of once,
// naming it and why; the page shows the defaults; settings typed and left with the keys, a Force
// unit command and File > New (which reads the files again) are used, say nothing more, and leave
// each file as it was.
TEST_F(UnreadSettings, AreToldOnceAndNeverReplaced)
{
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(m_files[i].ToStdString());
        EXPECT_EQ(m_told[i].caption, "Settings");
        EXPECT_TRUE(m_told[i].message.StartsWith("The settings could not be read from " + m_files[i] + ". "))
            << m_told[i].message;
        EXPECT_EQ(m_told[i].extended, wxString::Format("The file could not be read (%s).", std::strerror(EACCES)));
        EXPECT_TRUE(m_told[i].hasParent);
    }
    QelNormTab* page = Page(0);
    const Configuration& settings = page->GetConfiguration();
    EXPECT_EQ(settings.eyePiece, 1.4);
    EXPECT_EQ(settings.delayTime, 60);
    EXPECT_EQ(settings.description, "");
    EXPECT_EQ(g_appConfiguration->unit, ForceUnitMode::SameAsDevice);
    auto* tissue = wxDynamicCast(page->FindWindow(SettingsPanel::ID_TISSUE_LENGTH), wxTextCtrl);
    auto* delay = wxDynamicCast(page->FindWindow(SettingsPanel::ID_DELAY_TIME), wxTextCtrl);
    ASSERT_TRUE(tissue && delay);
    EXPECT_EQ(tissue->GetValue(), "1.40");
    EXPECT_EQ(delay->GetValue(), "60");

    {
        GTestModalHook noBox; // told once: no box for the changes either
        for (wxTextCtrl* field : {tissue, delay})
        {
            wxUIActionSimulator mouse;
            mouse.MouseMove(field->GetScreenRect().GetLeftTop() + wxPoint(5, field->GetSize().y / 2));
            mouse.MouseClick();
            ASSERT_TRUE(TypeAndLeave(field, field == tissue ? "3" : "20", false));
        }
        EXPECT_EQ(settings.eyePiece, 3.0);
        EXPECT_EQ(page->GetCalculation()->m_TensionDivisor / 2, 3.0);
        EXPECT_EQ(settings.delayTime, 20);
        Command(ID_FORCE_UNIT_G);
        Command(ID_NEW);
        PumpUntil([] { return false; }, 300);
    }
    EXPECT_EQ(page->GetCalculation()->m_TensionDivisor / 2, 1.4) << "New brings back the defaults";
    EXPECT_EQ(g_appConfiguration->unit, ForceUnitMode::Gram) << "used, though not saved";
    EXPECT_EQ(Held(0), m_before[0]);
    EXPECT_EQ(Held(1), m_before[1]);
}

// A number field keeps exactly what is typed or pasted, every key of it, and leaving it takes the
// text as a plain decimal number or refuses it whole: a value out of range, with more decimals than
// the field shows, or that is no number (a second separator, a sign, a letter, an inner blank, a hex
// prefix) is refused with a message that names the field and its range as it can be typed; nothing
// is saved and the value in use shows again. A decimal comma is the decimal point; blanks around
// the number do not count. A value taken shows with the field's decimals and is saved as such.
TEST_F(ChamberEdits, TypedSettingIsTakenOrRefusedWhole)
{
    QelNormTab* page = Page(0);
    PumpUntil([] { return false; }, 200);
    const wxString settingsFile = GetSettingsDirectory().GetPath() + "/01 Settings.ini";
    const wxString tissue = "Tissue length must be a number from 0.10 to 10.00.";
    const wxString pressure = "Target pressure must be a number from 0.00 to 33.33.";
    const struct
    {
        int id;
        const char* typed;
        bool paste;        // else typed with the keys
        wxString refusal;  // empty: taken
        const char* shown; // afterwards, when taken
        const char* saved; // the settings file's line, when taken
    } cases[] = {
        {501, "0.05", false, tissue, "", ""},
        {501, "12", false, tissue, "", ""},
        {501, "10.01", false, tissue, "", ""},
        {501, "2.555", false, "Tissue length must be a number from 0.10 to 10.00 with at most 2 decimals.", "", ""},
        {502, "40", false, pressure, "", ""},
        {502, "33.34", false, pressure, "", ""},
        {503, "2.5", false, "Normalization factor must be a number from 0.00 to 2.00.", "", ""},
        {504, "1200", false, "Wire or pin diameter must be a number from 0 to 1000.", "", ""},
        {506, "601", false, "Delay time must be a number from 0 to 600.", "", ""},
        {504, "12.5", false, "Wire or pin diameter must be a whole number from 0 to 1000.", "", ""},
        {505, "2.5", false, "Data averaging time must be a whole number from 0 to 600.", "", ""},
        {501, "1.2.5", false, tissue, "", ""},
        {501, "1..5", false, tissue, "", ""},
        {501, "1,2.5", false, tissue, "", ""},
        {501, "-1", false, tissue, "", ""},
        {501, "abc", false, tissue, "", ""},
        {501, "1 5", false, tissue, "", ""},
        {502, "0x5", true, pressure, "", ""},
        {504, "2,5", false, "Wire or pin diameter must be a whole number from 0 to 1000.", "", ""},
        {501, "0,5", false, "", "0.50", "eyePiece=0.5"},
        {502, "1,5", false, "", "1.50", "targetPressure=1.5"},
        {503, "1,25", true, "", "1.25", "ic=1.25"},
        {506, " 30 ", false, "", "30", "delayTime=30"},
        {501, "9.99", false, "", "9.99", "eyePiece=9.99"},
        {501, "0.150", false, "", "0.15", "eyePiece=0.15"},
        {502, "33.33", false, "", "33.33", "targetPressure=33.33"},
        {503, "1.75", false, "", "1.75", "ic=1.75"},
        {504, "1000", false, "", "1000", "wireOrPinDiameter=1000"},
        {505, "600", false, "", "600", "onlineAverageTime=600"},
        {506, "45", false, "", "45", "delayTime=45"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.id << " \"" << c.typed << "\"" << (c.paste ? " pasted" : ""));
        auto* field = wxDynamicCast(page->FindWindow(c.id), wxTextCtrl);
        ASSERT_TRUE(field);
        const wxString shownBefore = field->GetValue();
        const Configuration before = page->GetConfiguration();
        const wxString fileBefore = FileText(settingsFile);
        wxUIActionSimulator input;
        {
            GTestModalHook noBox;
            ASSERT_TRUE(EnterText(field, c.typed, c.paste));
            EXPECT_TRUE(PumpUntil([&] { return field->GetValue() == c.typed; }, 3000))
                << "the field shows \"" << field->GetValue() << "\"";
        }
        MessageSeen seen;
        if (!c.refusal.empty())
        {
            wxTEST_DIALOG(
                {
                    input.Char(WXK_TAB);
                    PumpUntil([&] { return !seen.message.empty() && wxWindow::FindFocus() != field; }, 3000);
                },
                ExpectMessage(wxOK, &seen));
            EXPECT_EQ(seen.message.ToStdString(), c.refusal.ToStdString());
            EXPECT_EQ(field->GetValue(), shownBefore);
            EXPECT_EQ(FileText(settingsFile), fileBefore);
            EXPECT_EQ(ChamberXml::SettingsOf(page->GetConfiguration()), ChamberXml::SettingsOf(before));
            EXPECT_EQ(page->GetConfiguration().onlineAverageTime, before.onlineAverageTime);
        }
        else
        {
            GTestModalHook noBox;
            input.Char(WXK_TAB);
            EXPECT_TRUE(PumpUntil([&] { return FileText(settingsFile).Contains(c.saved + wxString("\n")); }, 3000))
                << FileText(settingsFile);
            EXPECT_EQ(field->GetValue(), c.shown);
        }
    }
    const Configuration& taken = page->GetConfiguration();
    EXPECT_EQ(std::make_tuple(taken.eyePiece, taken.targetPressure, taken.ic, taken.wireOrPinDiameter,
                              taken.onlineAverageTime, taken.delayTime),
              std::make_tuple(0.15, 33.33, 1.75, 1000.0, 600, 45));
    EXPECT_EQ(InCalculation(page), Settings(0.15, 33.33, 1.75));
}

// Menu mnemonics (Alt+F), F10 and the fields' own shortcuts (Ctrl+A, Ctrl+X, Ctrl+V) work from
// every field of the page, the number fields included: no field keeps such a key to itself.
TEST_F(ChamberEdits, AltFOpensTheFileMenuFromEveryField)
{
    QelNormTab* page = Page(0);
    PumpUntil([] { return false; }, 200);
    int opened = 0, closed = 0;
    const auto onOpen = [&](wxMenuEvent& event) {
        ++opened;
        event.Skip();
    };
    const auto onClose = [&](wxMenuEvent& event) {
        ++closed;
        event.Skip();
    };
    frame->Bind(wxEVT_MENU_OPEN, onOpen);
    frame->Bind(wxEVT_MENU_CLOSE, onClose);
    // Cutting an empty field leaves the clipboard as it was: it starts empty, so that pasting gives
    // back each field's own text.
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->Clear();
    wxTheClipboard->Close();
    std::vector<std::pair<const char*, wxTextCtrl*>> fields = {
        {"micrometer", wxDynamicCast(page->FindWindow(ID_MICROMETER), wxTextCtrl)},
        {"description", DescriptionOrUserField(page, InfoField::Description)},
        {"user", DescriptionOrUserField(page, InfoField::User)}};
    for (int id = SettingsPanel::ID_TISSUE_LENGTH; id <= SettingsPanel::ID_DELAY_TIME; ++id)
        fields.emplace_back("settings field", wxDynamicCast(page->FindWindow(id), wxTextCtrl));
    GTestModalHook noBox;
    wxUIActionSimulator input;
    for (const auto& [name, field] : fields)
    {
        SCOPED_TRACE(testing::Message() << name << " " << (field ? field->GetId() : 0));
        ASSERT_TRUE(field);
        const wxString text = field->GetValue();
        field->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == field; }, 3000));
        for (const auto& [key, modifiers] : {std::pair{int('f'), int(wxMOD_ALT)}, {int(WXK_F10), int(wxMOD_NONE)}})
        {
            SCOPED_TRACE(key == WXK_F10 ? "F10" : "Alt+F");
            opened = closed = 0;
            input.Char(key, modifiers);
            EXPECT_TRUE(PumpUntil([&] { return opened > 0; }, 2000)) << "the File menu did not open";
            if (opened)
            {
                input.Char(WXK_ESCAPE);
                EXPECT_TRUE(PumpUntil([&] { return closed > 0; }, 3000)) << "the File menu did not close";
            }
            PumpUntil([&] { return wxWindow::FindFocus() == field; }, 1000);
            EXPECT_EQ(field->GetValue(), text);
        }
        // The field's own shortcuts: cut all, paste it back.
        input.Char('a', wxMOD_CONTROL);
        input.Char('x', wxMOD_CONTROL);
        EXPECT_TRUE(PumpUntil([&] { return field->GetValue().empty(); }, 2000)) << "Ctrl+A, Ctrl+X";
        input.Char('v', wxMOD_CONTROL);
        EXPECT_TRUE(PumpUntil([&] { return field->GetValue() == text; }, 2000)) << "Ctrl+V";
    }
    frame->Unbind(wxEVT_MENU_OPEN, onOpen);
    frame->Unbind(wxEVT_MENU_CLOSE, onClose);
}

// Puts the text on the clipboard, or into the selection that the middle mouse button pastes.
void OfferForPaste(const wxString& text, bool primary)
{
    wxTheClipboard->UsePrimarySelection(primary);
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->SetData(new wxTextDataObject(text));
    wxTheClipboard->Close();
    wxTheClipboard->UsePrimarySelection(false);
}

// Empties the field as a user does: Ctrl+A, then Delete. False when the field did not take the
// focus or stayed filled.
bool ClearWithKeys(wxTextCtrl* field)
{
    field->SetFocus();
    if (!PumpUntil([&] { return wxWindow::FindFocus() == field; }, 3000))
        return false;
    wxUIActionSimulator input;
    input.Char('a', wxMOD_CONTROL);
    input.Char(WXK_DELETE);
    return PumpUntil([&] { return field->GetValue().empty(); }, 3000);
}

// Pastes the text with a middle click near the start of the field's first line.
void MiddleClickPaste(wxTextCtrl* field, const wxString& text)
{
    OfferForPaste(text, true);
    wxUIActionSimulator input;
    input.MouseMove(field->GetScreenPosition() + wxPoint(12, field->GetCharHeight() / 2 + 6));
    PumpUntil([] { return false; }, 50);
    input.MouseClick(wxMOUSE_BTN_MIDDLE);
}

// A paste into the user or description field, with Ctrl+V or the middle button, over a selection
// or into an empty or nearly full field, takes as much as fits and never costs the user's own text;
// a user longer than the limit (from a file) may be shortened, and then does not grow back.
TEST_F(ChamberEdits, PasteTakesWhatFitsAndKeepsTheUsersText)
{
    QelNormTab* page = Page(0);
    PumpUntil([] { return false; }, 200);
    wxTextCtrl* description = DescriptionOrUserField(page, InfoField::Description);
    wxTextCtrl* user = DescriptionOrUserField(page, InfoField::User);
    ASSERT_TRUE(description && user);
    const wxString settingsFile = GetSettingsDirectory().GetPath() + "/01 Settings.ini";
    const wxString paste = "Dr. Jane Mary Doe-Smith";
    GTestModalHook noBox;
    wxUIActionSimulator input;
    const auto leave = [&](wxTextCtrl* field) {
        input.Char(WXK_TAB);
        return PumpUntil([&] { return wxWindow::FindFocus() != field; }, 3000);
    };

    // Typed "alice", all selected, the long name pasted over it with Ctrl+V.
    ASSERT_TRUE(EnterText(user, "alice", false));
    ASSERT_TRUE(PumpUntil([&] { return user->GetValue() == "alice"; }, 3000));
    OfferForPaste(paste, false);
    input.Char('a', wxMOD_CONTROL);
    PumpUntil([] { return false; }, 100);
    input.Char('v', wxMOD_CONTROL);
    EXPECT_TRUE(PumpUntil([&] { return user->GetValue() == paste.Left(20); }, 3000)) << user->GetValue();
    ASSERT_TRUE(leave(user));
    EXPECT_TRUE(FileText(settingsFile).Contains("User=" + paste.Left(20) + "\n")) << FileText(settingsFile);

    // Into the emptied field, with Ctrl+V and with the middle button.
    for (const bool middle : {false, true})
    {
        SCOPED_TRACE(middle ? "middle click" : "Ctrl+V");
        ASSERT_TRUE(ClearWithKeys(user));
        if (middle)
            MiddleClickPaste(user, paste);
        else
        {
            OfferForPaste(paste, false);
            input.Char('v', wxMOD_CONTROL);
        }
        EXPECT_TRUE(PumpUntil([&] { return user->GetValue() == paste.Left(20); }, 3000)) << user->GetValue();
    }
    ASSERT_TRUE(leave(user));

    // A user of 30 characters from the settings: shortened by five, it does not grow back.
    const wxString longUser = "Laboratory of Vascular Biology";
    page->GetConfiguration().user = longUser;
    page->TransferDataToWindow();
    ASSERT_TRUE(PumpUntil([&] { return user->GetValue() == longUser; }, 3000));
    user->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == user; }, 3000));
    user->SetInsertionPointEnd();
    for (int i = 0; i < 5; ++i)
        input.Char(WXK_BACK);
    ASSERT_TRUE(PumpUntil([&] { return user->GetValue() == longUser.Left(25); }, 3000));
    input.Text("abcde");
    PumpUntil([] { return false; }, 500);
    EXPECT_EQ(user->GetValue(), longUser.Left(25));
    ASSERT_TRUE(leave(user));

    // A description of 195 characters ending in "abcde"; ten X pasted near its start by either road.
    const wxString own = wxString('d', 190) + "abcde";
    for (const bool middle : {true, false})
    {
        SCOPED_TRACE(middle ? "middle click" : "Ctrl+V");
        ASSERT_TRUE(ClearWithKeys(description));
        OfferForPaste(own, false);
        input.Char('v', wxMOD_CONTROL);
        ASSERT_TRUE(PumpUntil([&] { return description->GetValue() == own; }, 3000)) << description->GetValue();
        if (middle)
            MiddleClickPaste(description, wxString('X', 10));
        else
        {
            input.MouseMove(description->GetScreenPosition() + wxPoint(12, description->GetCharHeight() / 2 + 6));
            PumpUntil([] { return false; }, 50);
            input.MouseClick();
            PumpUntil([] { return false; }, 100);
            OfferForPaste(wxString('X', 10), false);
            input.Char('v', wxMOD_CONTROL);
        }
        EXPECT_TRUE(PumpUntil([&] { return description->GetValue().length() == 200; }, 3000));
        PumpUntil([] { return false; }, 200);
        wxString text = description->GetValue();
        EXPECT_EQ(text.Freq('X'), 5) << text;
        text.Replace("X", "");
        EXPECT_EQ(text, own);
    }
    ASSERT_TRUE(leave(description));
    EXPECT_TRUE(FileText(settingsFile).Contains("User=" + longUser.Left(25) + "\n")) << FileText(settingsFile);
}
} // namespace
