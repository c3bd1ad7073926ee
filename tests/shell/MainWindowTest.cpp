// The main window with the device task running against the HID simulator: menus and their rules,
// instrument events, pages, title, guards, force-unit commands and the About dialog.
#include "AboutDialog.h"
#include "Configuration.h"
#include "HidSimulator.h"
#include "ModalTesting.h"
#include "SettingsDlg.h"
#include "ShellFixture.h"
#include "instrument/Device.h"

#include <wx/app.h>
#include <wx/ffile.h>
#include <wx/menu.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/statusbr.h>
#include <wx/stattext.h>

#include <algorithm>
#include <malloc.h>
#include <thread>
#include <utility>
#include <vector>

namespace
{
testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new ShellEnvironment);

struct MenuItemCase
{
    int id;
    const char* label; // as given, mnemonic and accelerator included
    const char* help;
    int menu;          // 0 File, 1 Force unit, 2 Help
};

// Wrong ids, texts or help texts break the command table and what the status bar shows on hover.
TEST_F(FrameTest, MenusCarryTheirIdsTextsAndHelpTexts)
{
    const MenuItemCase cases[] = {
        {ID_NEW, "New", "", 0},
        {ID_OPEN, "Open", "Load settings and readings from file", 0},
        {ID_SAVE, "Save", "Save settings and readings to file", 0},
        {ID_ADD_MANUAL_READING, "&Add manual reading\tCtrl-A", "Add manual reading", 0},
        {ID_EXPORT_CSV, "Export to CSV", "Export to CSV", 0},
        {ID_EXPORT_PDF, "Export to PDF", "Create a pdf file with data and graph", 0},
        {ID_FORCE_UNIT_DEVICE, "Same as device (mN/g)", "", 1},
        {ID_FORCE_UNIT_MN, "mN", "", 1},
        {ID_FORCE_UNIT_G, "g", "", 1},
    };
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_EQ(bar->GetMenuCount(), 3u);
    EXPECT_EQ(bar->GetMenuLabel(0), "&File");
    EXPECT_EQ(bar->GetMenuLabel(1), "Force unit");
    EXPECT_EQ(bar->GetMenuLabel(2), "&Help");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        wxMenu* menu = nullptr;
        wxMenuItem* item = bar->FindItem(c.id, &menu);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(menu, bar->GetMenu(c.menu));
        EXPECT_EQ(item->GetItemLabel(), c.label);
        EXPECT_EQ(item->GetHelp(), c.help);
        EXPECT_EQ(item->GetKind(), wxITEM_NORMAL);
    }
    // File: New, Open, Save | Add | CSV, PDF | Exit.
    wxMenu* file = bar->GetMenu(0);
    ASSERT_EQ(file->GetMenuItemCount(), 10u);
    EXPECT_EQ(file->FindItemByPosition(9)->GetId(), wxID_EXIT);
    EXPECT_TRUE(file->FindItemByPosition(3)->IsSeparator());
    EXPECT_EQ(bar->GetMenu(2)->FindItemByPosition(0)->GetId(), wxID_ABOUT);

    // Ctrl-A is the one accelerator.
    std::unique_ptr<wxAcceleratorEntry> accel(bar->FindItem(ID_ADD_MANUAL_READING)->GetAccel());
    ASSERT_TRUE(accel);
    EXPECT_EQ(accel->GetFlags(), wxACCEL_CTRL);
    EXPECT_EQ(accel->GetKeyCode(), 'A');

    EXPECT_EQ(frame->GetStatusBar()->GetFieldsCount(), 1);
    EXPECT_EQ(frame->GetTitle(), "Vantrel");
    ASSERT_EQ(Notebook()->GetPageCount(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(Notebook()->GetPageText(i), wxString::Format("Channel %zu", i + 1));
        EXPECT_EQ(Page(i)->GetChamber(), static_cast<int>(i) + 1);
        EXPECT_TRUE(Page(i)->IsThisEnabled());
    }
}

// The item of the force unit in force is the one that cannot be chosen again; the exports need a
// result on the current page.
TEST_F(FrameTest, UpdateUiRulesFollowTheUnitModeAndTheResult)
{
    wxMenuBar* bar = frame->GetMenuBar();
    for (int mode : {ForceUnitMode::SameAsDevice, ForceUnitMode::MilliNewton, ForceUnitMode::Gram})
    {
        SCOPED_TRACE(mode);
        g_appConfiguration->unit = mode;
        frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        EXPECT_EQ(bar->IsEnabled(ID_FORCE_UNIT_DEVICE), mode != ForceUnitMode::SameAsDevice);
        EXPECT_EQ(bar->IsEnabled(ID_FORCE_UNIT_MN), mode != ForceUnitMode::MilliNewton);
        EXPECT_EQ(bar->IsEnabled(ID_FORCE_UNIT_G), mode != ForceUnitMode::Gram);
        for (int id : {ID_NEW, ID_OPEN, ID_SAVE, ID_ADD_MANUAL_READING})
            EXPECT_TRUE(bar->IsEnabled(id)) << id;
    }
    g_appConfiguration->unit = ForceUnitMode::SameAsDevice;
    ASSERT_FALSE(Page(0)->HasResult());
    EXPECT_FALSE(bar->IsEnabled(ID_EXPORT_CSV));
    EXPECT_FALSE(bar->IsEnabled(ID_EXPORT_PDF));
}

// The exports follow the result of the page shown: a rule that never offered them, or that asked
// another page, would pass a check of the disabled state alone.
TEST_F(FrameTest, ExportsAreOfferedExactlyWhenTheShownPageHasAResult)
{
    QelNormTab* page = Page(1);
    page->SetInitialReading(1000, 0);
    for (const auto& [micrometer, force] : {std::pair{1050.0, 1.0}, {1100.0, 2.0}, {1150.0, 4.0}})
        page->AddReading(micrometer, force);
    ASSERT_TRUE(page->HasResult());

    wxMenuBar* bar = frame->GetMenuBar();
    const auto offered = [&](size_t selected) {
        Notebook()->SetSelection(selected);
        frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        EXPECT_EQ(bar->IsEnabled(ID_EXPORT_CSV), bar->IsEnabled(ID_EXPORT_PDF));
        return bar->IsEnabled(ID_EXPORT_CSV);
    };
    EXPECT_FALSE(offered(0));
    EXPECT_TRUE(offered(1));
    EXPECT_FALSE(offered(2));

    // The result gone (File > New on that page): no longer offered.
    page->ClearAllReadings();
    EXPECT_FALSE(offered(1));
}

// The program asks update-UI rules only of windows that want them: a rule whose window does not
// ask is never run, and the page's field and button stay disabled (or the menus stale) for good.
TEST_F(FrameTest, UpdateUiRulesRunInTheProgramsOwnMode)
{
    ASSERT_EQ(wxUpdateUIEvent::GetMode(), wxUPDATE_UI_PROCESS_SPECIFIED);
    wxWindow* page = Page(0);
    auto* field = page->FindWindow(ID_MICROMETER);
    auto* button = wxDynamicCast(page->FindWindow(ID_ADD_POINT), wxButton);
    ASSERT_TRUE(field && button);
    field->Disable();
    button->Disable();
    button->SetLabel("stale");
    wxTheApp->ProcessIdle(); // the toolkit's own idle pass, not an explicit update
    EXPECT_TRUE(field->IsEnabled());
    EXPECT_TRUE(button->IsEnabled());
    EXPECT_TRUE(button->GetLabel().StartsWith("Add ")) << button->GetLabel();

    // Menus are brought up to date as they open.
    wxMenuBar* bar = frame->GetMenuBar();
    wxMenu* unitMenu = bar->GetMenu(1);
    g_appConfiguration->unit = ForceUnitMode::Gram;
    bar->Enable(ID_FORCE_UNIT_G, true);
    bar->Enable(ID_FORCE_UNIT_MN, false);
    wxMenuEvent open(wxEVT_MENU_OPEN, 0, unitMenu);
    open.SetEventObject(unitMenu);
    frame->ProcessWindowEvent(open);
    EXPECT_FALSE(bar->IsEnabled(ID_FORCE_UNIT_G));
    EXPECT_TRUE(bar->IsEnabled(ID_FORCE_UNIT_MN));
    g_appConfiguration->unit = ForceUnitMode::SameAsDevice;
}

// Only the graph on screen repaints every 150 ms; one on a page that is not selected rests, and
// must take up its repaints again once its page is selected, or its graph stops following the
// readings.
TEST_F(FrameTest, OnlyTheSelectedPagesGraphRepaints)
{
    std::vector<int> paints(Notebook()->GetPageCount(), 0);
    for (size_t i = 0; i < paints.size(); ++i)
    {
        Page(i)->FindWindow(ID_GRAPH)->Bind(wxEVT_PAINT, [&paints, i](wxPaintEvent& event) {
            ++paints[i];
            event.Skip();
        });
    }
    const auto paintsOver = [&](int ms) {
        std::fill(paints.begin(), paints.end(), 0);
        PumpUntil([] { return false; }, ms);
        return paints;
    };
    paintsOver(300); // the start-up paints
    std::vector<int> seen = paintsOver(1200);
    EXPECT_GE(seen[0], 4);
    EXPECT_EQ(seen[1] + seen[2] + seen[3], 0);

    Notebook()->SetSelection(2);
    paintsOver(300);
    seen = paintsOver(1200);
    EXPECT_GE(seen[2], 4) << "the newly shown graph repaints on its own";
    EXPECT_EQ(seen[0] + seen[1] + seen[3], 0);

    // The paint handlers count into this test's own vector: the window must go before it does.
    frame->Destroy();
    PumpUntil([&] { return !frame; }, 3000);
}

// The force-unit commands must reach "Config.ini", or the choice is lost at the next start.
TEST_F(FrameTest, ForceUnitCommandsWriteTheSettingsFile)
{
    int changes = 0;
    boost::signals2::scoped_connection watch = g_appConfiguration->changed.connect([&] { ++changes; });
    const wxString path = GetSettingsDirectory().GetPath() + "/Config.ini";
    const std::pair<int, int> cases[] = {{ID_FORCE_UNIT_G, 2}, {ID_FORCE_UNIT_MN, 1}, {ID_FORCE_UNIT_DEVICE, 0}};
    for (const auto& [id, mode] : cases)
    {
        Command(id);
        EXPECT_EQ(g_appConfiguration->unit, mode);
        wxString text;
        ASSERT_TRUE(wxFFile(path).ReadAll(&text)) << path;
        EXPECT_TRUE(text.Contains(wxString::Format("unit=%d", mode))) << text;
    }
    EXPECT_EQ(changes, 3);
}

// A folder in the place of a settings file: no settings change may be lost without a word. The
// user is told once for each such file, and the changed settings are used meanwhile.
TEST_F(FrameTest, SettingsThatCannotBeSavedAreToldOnce)
{
    const wxString folder = GetSettingsDirectory().GetPath();
    const wxString chamberFile = folder + "/01 Settings.ini", unitFile = folder + "/Config.ini";
    ASSERT_TRUE(wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    for (const wxString& file : {chamberFile, unitFile})
    {
        if (wxFileExists(file))
        {
            ASSERT_TRUE(wxRenameFile(file, file + ".kept"));
        }
        ASSERT_TRUE(wxMkdir(file));
    }
    auto* sound = wxDynamicCast(Page(0)->FindWindow(SettingsPanel::ID_PLAY_SOUND), wxCheckBox);
    ASSERT_TRUE(sound);
    // The checkbox saves the chamber's settings as soon as it is clicked.
    const auto toggle = [&] {
        sound->SetValue(!sound->GetValue());
        wxCommandEvent click(wxEVT_CHECKBOX, sound->GetId());
        click.SetInt(sound->GetValue());
        click.SetEventObject(sound);
        sound->ProcessWindowEvent(click);
        PumpUntil([] { return false; }, 100);
    };
    const auto unit = [&](int id) {
        Command(id);
        PumpUntil([] { return false; }, 100);
    };

    struct Case
    {
        wxString file;
        std::function<void()> change;
    };
    const Case cases[] = {{chamberFile, toggle}, {unitFile, [&] { unit(ID_FORCE_UNIT_G); }}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        MessageSeen seen;
        wxTEST_DIALOG(c.change(), ExpectMessage(wxOK, &seen));
        EXPECT_EQ(seen.caption, "Settings");
        EXPECT_TRUE(seen.message.StartsWith("The settings could not be saved to " + c.file)) << seen.message;
        EXPECT_TRUE(seen.extended.Contains("such as a folder")) << seen.extended;
        EXPECT_TRUE(seen.hasParent);
        GTestModalHook once(__FILE__, __LINE__, ""); // a second change is not told again
        c.change();
    }
    EXPECT_EQ(Page(0)->GetConfiguration().playSound, false) << "toggled twice";
    EXPECT_EQ(g_appConfiguration->unit, ForceUnitMode::Gram) << "used, though not saved";

    // Once the folders are gone the next change is saved.
    for (const wxString& file : {chamberFile, unitFile})
        ASSERT_TRUE(wxRmdir(file));
    toggle();
    toggle();
    unit(ID_FORCE_UNIT_DEVICE);
    EXPECT_TRUE(wxFileExists(chamberFile));
    EXPECT_TRUE(wxFileExists(unitFile));
    for (const wxString& file : {chamberFile, unitFile})
    {
        if (wxFileExists(file + ".kept"))
        {
            ASSERT_TRUE(wxRenameFile(file + ".kept", file));
        }
    }
}

// Connected, status and disconnected events from a real one-channel instrument: the pages without
// a channel are disabled and stay so after unplugging, until an instrument with more channels.
TEST_F(FrameTest, OneChannelInstrumentDisablesPagesTwoToFour)
{
    std::vector<bool> told;
    boost::signals2::scoped_connection watch =
        frame->m_deviceConnectedSignal.connect([&](bool connected) { told.push_back(connected); });
    const auto quib = hidsim::Attach(hidsim::Family::Quib);
    hidsim::SetModelCode(quib, 0x14);
    ASSERT_TRUE(PumpUntil([&] { return StatusText() == "Device is connected"; }, 10000));
    ASSERT_TRUE(PumpUntil([&] { return !Page(1)->IsThisEnabled(); }, 5000));
    EXPECT_TRUE(Page(0)->IsThisEnabled());
    EXPECT_FALSE(Page(2)->IsThisEnabled());
    EXPECT_FALSE(Page(3)->IsThisEnabled());
    EXPECT_EQ(told, std::vector<bool>{true});
    PumpUntil([] { return false; }, 200);
    Capture(frame->GetStatusBar()).SaveFile(VANTREL_TEST_OUTPUT_DIR "/status-bar-connected.png", wxBITMAP_TYPE_PNG);

    hidsim::Detach(quib);
    ASSERT_TRUE(PumpUntil([&] { return StatusText().empty(); }, 10000));
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    PumpUntil([] { return false; }, 300);
    EXPECT_FALSE(Page(1)->IsThisEnabled());

    const auto zelk = hidsim::Attach(hidsim::Family::Zelk);
    ASSERT_TRUE(PumpUntil([&] { return Page(3)->IsThisEnabled(); }, 10000));
    EXPECT_TRUE(Page(1)->IsThisEnabled());
    hidsim::Detach(zelk);
    ASSERT_TRUE(PumpUntil([&] { return StatusText().empty(); }, 10000));
}

// Publishes updates on a thread of its own, as the polling loop does.
void PublishFromAnotherThread(const std::vector<DeviceUpdate>& updates)
{
    std::thread([&] {
        for (const auto& update : updates)
            Device::Instance()->GetPublisher().Publish(update);
    }).join();
}

DeviceUpdate MakeUpdate(DeviceUpdateType type, uint32_t channels, bool milliNewton)
{
    DeviceUpdate update;
    update.type = type;
    update.status.channelCount = channels;
    update.status.reportsMilliNewton = milliNewton ? 1 : 0;
    return update;
}

// An instrument that reports grams switches every page once, not with every reading; an update of
// an unknown kind queues nothing.
TEST_F(FrameTest, GramInstrumentSwitchesEveryPageOnce)
{
    std::vector<bool> told;
    boost::signals2::scoped_connection watch =
        frame->m_deviceConnectedSignal.connect([&](bool connected) { told.push_back(connected); });
    PublishFromAnotherThread({MakeUpdate(DeviceUpdateType::Filling, 1, false),
                              MakeUpdate(DeviceUpdateType::Connected, 4, false),
                              MakeUpdate(DeviceUpdateType::Forces, 4, false)});
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(told, std::vector<bool>{true});
    EXPECT_TRUE(Page(3)->IsThisEnabled()) << "a Filling record must not have reached the window";
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FALSE(Page(i)->GetConfiguration().forceInMilliNewton) << i;

    // Further readings in grams leave the pages alone: a page set back by hand stays so.
    Page(0)->GetConfiguration().forceInMilliNewton = true;
    PublishFromAnotherThread(
        {MakeUpdate(DeviceUpdateType::Forces, 4, false), MakeUpdate(DeviceUpdateType::Forces, 4, false)});
    PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(Page(0)->GetConfiguration().forceInMilliNewton);
    EXPECT_FALSE(Page(1)->GetConfiguration().forceInMilliNewton);

    PublishFromAnotherThread({MakeUpdate(DeviceUpdateType::Forces, 4, true),
                              MakeUpdate(DeviceUpdateType::Disconnected, 4, true)});
    PumpUntil([] { return false; }, 300);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(Page(i)->GetConfiguration().forceInMilliNewton) << i;
    EXPECT_EQ(StatusText(), "");
}

// Counts the events a handler receives.
class CountingHandler : public wxEvtHandler
{
public:
    CountingHandler() { Bind(EVT_DEVICE_STATUS, [this](DeviceStatusEvent&) { ++count; }); }
    int count = 0;
};

// After Detach (the frame's first act on destruction) updates reach nothing; once the frame is
// gone its subscriber has left the publisher.
TEST_F(FrameTest, UpdatesAfterTheWindowIsGoneReachNothing)
{
    CountingHandler handler;
    DeviceUpdateSub sub(&handler);
    const DeviceUpdate forces = MakeUpdate(DeviceUpdateType::Forces, 4, true);
    sub.Update(forces);
    PumpUntil([&] { return handler.count == 1; }, 1000);
    sub.Detach();
    sub.Update(forces);
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(handler.count, 1);

    auto& publisher = Device::Instance()->GetPublisher();
    PublishFromAnotherThread({forces});
    const size_t withFrame = publisher.GetEntryCount();
    frame->Destroy();
    ASSERT_TRUE(PumpUntil([&] { return !frame; }, 3000));
    PublishFromAnotherThread({forces, forces}); // reaches no window; prunes the dead entry
    EXPECT_EQ(publisher.GetEntryCount(), withFrame - 1);
}

// A status event leaves no status copy behind (about 20 come a second while connected).
TEST_F(FrameTest, StatusEventsLeaveNoMemoryBehind)
{
    const DeviceUpdate forces = MakeUpdate(DeviceUpdateType::Forces, 4, true);
    auto stream = [&](int count) {
        std::vector<DeviceUpdate> updates(static_cast<size_t>(count), forces);
        PublishFromAnotherThread(updates);
        PumpUntil([] { return false; }, 200);
    };
    stream(2000); // warm up the event queues
    const size_t before = mallinfo2().uordblks;
    stream(20000);
    const size_t after = mallinfo2().uordblks;
    // A leaked copy per event would be 20000 x ~200 bytes = 4 MB.
    EXPECT_LT(after, before + 1024 * 1024) << "heap grew by " << (after - before) << " bytes";
}

// Leaving page 1 for page 3 tells page 1 first, then page 3, and the title names page 3's file.
TEST_F(FrameTest, PageChangeSignalsOldThenNewPageAndShowsItsFileName)
{
    std::vector<std::pair<int, bool>> signals;
    boost::signals2::scoped_connection watch =
        frame->m_tabSignal.connect([&](int chamber, bool active) { signals.emplace_back(chamber, active); });
    Page(2)->SetFileName("rat7");
    Notebook()->SetSelection(2);
    PumpUntil([&] { return signals.size() >= 2; }, 1000);
    EXPECT_EQ(signals, (std::vector<std::pair<int, bool>>{{1, false}, {3, true}}));
    EXPECT_EQ(frame->GetTitle(), "Vantrel - rat7");
    Notebook()->SetSelection(0);
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(frame->GetTitle(), "Vantrel");
}

// Unsaved data: No keeps the window (also from File > Exit), Yes closes it.
TEST_F(FrameTest, CloseAsksOnlyWithUnsavedData)
{
    Page(1)->SetModified(true);
    MessageSeen seen;
    wxTEST_DIALOG(Command(wxID_EXIT), ExpectMessage(wxNO, &seen));
    PumpUntil([] { return false; }, 100);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(seen.caption, "Vantrel");
    EXPECT_EQ(seen.message, "Vantrel will be closed without saving data. Make sure the data has been saved to a file "
                            "before closing Vantrel. Do you want to close Vantrel?");

    wxTEST_DIALOG(frame->Close(), ExpectMessage(wxNO));
    PumpUntil([] { return false; }, 100);
    ASSERT_TRUE(frame);

    wxTEST_DIALOG(frame->Close(), ExpectMessage(wxYES));
    EXPECT_TRUE(PumpUntil([&] { return !frame; }, 3000));
}

TEST_F(FrameTest, CloseWithoutUnsavedDataAsksNothing)
{
    GTestModalHook noDialog(__FILE__, __LINE__, "");
    Command(wxID_EXIT);
    EXPECT_TRUE(PumpUntil([&] { return !frame; }, 3000));
}

// File > New with unsaved data: No changes nothing; Yes clears every page and the title.
TEST_F(FrameTest, NewAsksBeforeClearingUnsavedData)
{
    frame->UpdateTitle("rat7");
    Page(3)->SetModified(true);
    MessageSeen seen;
    wxTEST_DIALOG(Command(ID_NEW), ExpectMessage(wxNO, &seen));
    EXPECT_EQ(seen.caption, "New");
    EXPECT_EQ(seen.message, "There are unsaved data. Are you sure you want to continue?");
    EXPECT_TRUE(Page(3)->IsModified());
    EXPECT_EQ(frame->GetTitle(), "Vantrel - rat7");

    wxTEST_DIALOG(Command(ID_NEW), ExpectMessage(wxYES));
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FALSE(Page(i)->IsModified()) << i;
    EXPECT_EQ(frame->GetTitle(), "Vantrel");
}

// Help > About shows the product line, not the layout's placeholder, in a dialog without a close box.
TEST_F(FrameTest, AboutShowsTheVersionLine)
{
    struct ExpectAbout : wxExpectModalBase<AboutDialog, ExpectAbout>
    {
        wxString* title;
        wxString* line;
        long* style;
        int OnInvoked(AboutDialog* dialog) const override
        {
            dialog->InitDialog(); // what ShowModal does before the dialog appears
            *title = dialog->GetTitle();
            *style = dialog->GetWindowStyleFlag();
            for (wxWindow* child : dialog->GetChildren())
            {
                if (auto* text = dynamic_cast<wxStaticText*>(child))
                    *line = text->GetLabel();
            }
            return 0;
        }
    };
    wxString title, line;
    long style = 0;
    ExpectAbout expect;
    expect.title = &title;
    expect.line = &line;
    expect.style = &style;
    wxTEST_DIALOG(Command(wxID_ABOUT), expect);
    EXPECT_EQ(title, "About Vantrel");
    EXPECT_EQ(line, "Vantrel 1, Version 1.0.8.0");
    EXPECT_EQ(style & (wxCLOSE_BOX | wxRESIZE_BORDER | wxSYSTEM_MENU), 0);
}

// "Close" ends the real modal dialog with the result 0.
TEST_F(FrameTest, AboutCloseButtonEndsTheDialogWithZero)
{
    AboutDialog dialog(frame.get());
    wxButton* close = nullptr;
    for (wxWindow* child : dialog.GetChildren())
    {
        if (auto* button = dynamic_cast<wxButton*>(child))
            close = button;
    }
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->GetLabel(), "Close");
    dialog.CallAfter([&] {
        wxCommandEvent click(wxEVT_BUTTON, close->GetId());
        click.SetEventObject(close);
        close->ProcessWindowEvent(click);
    });
    EXPECT_EQ(dialog.ShowModal(), 0);
}
} // namespace
