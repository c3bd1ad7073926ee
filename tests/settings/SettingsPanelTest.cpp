// The settings panels in a real window: what reaches the chamber's settings file when a field is
// left or the checkbox toggled, and what the panel refuses.
#include "Configuration.h"
#include "ModalTesting.h"
#include "SettingsDlg.h"
#include "TempHome.h"
#include "WindowTesting.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>


#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace
{
using Ini = std::map<std::string, std::string>;

// The chamber's settings file as plain "section/key" -> value, read without the toolkit.
Ini ReadIni(const std::string& path)
{
    Ini values;
    std::ifstream file(path);
    std::string line, section;
    while (std::getline(file, line))
    {
        if (!line.empty() && line.front() == '[')
            section = line.substr(1, line.find(']') - 1) + "/";
        else if (const auto equals = line.find('='); equals != std::string::npos)
            values[section + line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

class SettingsPanelTest : public testing::Test
{
protected:
    void TearDown() override { Close(); }

    // A fresh chamber 1 (no settings file yet: defaults) and its panel in a shown frame.
    void Open(bool withButtons = false)
    {
        Close();
        std::filesystem::remove(IniPath());
        m_config = std::make_unique<Configuration>(1);
        m_saves = 0;
        m_config->onChanged = [this] { ++m_saves; };
        m_frame = new wxFrame(nullptr, wxID_ANY, "settings");
        m_panel = new SettingsPanel(m_frame, *m_config, withButtons);
        m_frame->Fit();
        m_frame->Show();
    }

    void Close()
    {
        if (!m_frame)
            return;
        m_frame->Destroy();
        PumpUntil([] { return wxTopLevelWindows.empty(); }, 2000);
        m_frame = nullptr;
        m_panel = nullptr;
    }

    template <typename T = wxTextCtrl>
    T* Control(int id)
    {
        return dynamic_cast<T*>(wxWindow::FindWindowById(id, m_panel));
    }

    // The description and user fields, in that order.
    wxTextCtrl* TextOfDescriptionPanel(int index)
    {
        int found = 0;
        for (wxWindow* panel : m_panel->GetChildren())
        {
            if (!dynamic_cast<DescriptionAndUserPanel*>(panel))
                continue;
            for (wxWindow* child : panel->GetChildren())
            {
                if (auto* text = dynamic_cast<wxTextCtrl*>(child); text && found++ == index)
                    return text;
            }
        }
        return nullptr;
    }

    // What the user does by typing: new text, marked as changed.
    static void Type(wxTextCtrl* field, const wxString& text)
    {
        field->ChangeValue(text);
        field->MarkDirty();
    }

    static void Leave(wxWindow* window)
    {
        wxFocusEvent event(wxEVT_KILL_FOCUS, window->GetId());
        event.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(event);
    }

    std::string IniPath() const { return m_home.SettingsDir() + "/01 Settings.ini"; }
    Ini Saved() const { return ReadIni(IniPath()); }

    TempHome m_home;
    std::unique_ptr<Configuration> m_config;
    int m_saves = 0;
    wxFrame* m_frame = nullptr;
    SettingsPanel* m_panel = nullptr;
};

// Guards against fields showing other members, decimals other than the field's, 0 as "0", or the
// checkbox keeping its first state when the settings change under it (a loaded data file).
TEST_F(SettingsPanelTest, FieldsShowTheConfiguration)
{
    Open();
    m_config->delayTime = 0;
    m_config->description = "rat mesenteric";
    m_config->user = "kb";
    m_config->playSound = true;
    m_panel->TransferDataToWindow();

    EXPECT_EQ(Control(501)->GetValue(), "1.40");
    EXPECT_EQ(Control(502)->GetValue(), "13.30");
    EXPECT_EQ(Control(503)->GetValue(), "0.90");
    EXPECT_EQ(Control(504)->GetValue(), "40");
    EXPECT_EQ(Control(505)->GetValue(), "2");
    EXPECT_EQ(Control(506)->GetValue(), "");
    EXPECT_EQ(TextOfDescriptionPanel(0)->GetValue(), "rat mesenteric");
    EXPECT_EQ(TextOfDescriptionPanel(1)->GetValue(), "kb");
    EXPECT_TRUE(Control<wxCheckBox>(507)->GetValue());
    EXPECT_EQ(m_saves, 0);

    // For people to look at: the panel as the page shows it.
    PumpUntil([] { return false; }, 200);
    Capture(m_panel).SaveFile(std::getenv("VANTREL_UNDER_WM") ? VANTREL_TEST_OUTPUT_DIR "/settings-panel-wm.png"
                                                              : VANTREL_TEST_OUTPUT_DIR "/settings-panel.png",
                              wxBITMAP_TYPE_PNG);
}

// Guards against out-of-range values reaching the settings file (or the calculation through the
// change callback), against an empty field not counting as 0, and against a refusal that does not
// say which field takes what.
TEST_F(SettingsPanelTest, LeavingAChangedFieldSavesOnlyValuesInRange)
{
    const char* const tissueLength = "Tissue length must be a number from 0.10 to 10.00.";
    const struct
    {
        int id;
        const char* text;
        const char* key;   // the key saved, or null when the value is refused
        const char* saved; // its text in the file, or the refusal's text
    } cases[] = {
        {501, "0.05", nullptr, tissueLength},
        {501, "10.01", nullptr, tissueLength},
        {501, "", nullptr, tissueLength},
        {501, "abc", nullptr, tissueLength}, // pasted: no number
        {501, "0.1", "eyePiece", "0.1"},
        {501, "10", "eyePiece", "10"},
        {502, "33.34", nullptr, "Target pressure must be a number from 0.00 to 33.33."},
        {502, "33.33", "targetPressure", "33.33"},
        {502, "", "targetPressure", "0"},
        {503, "2.01", nullptr, "Normalization factor must be a number from 0.00 to 2.00."},
        {503, "1.25", "ic", "1.25"},
        {504, "1001", nullptr, "Wire or pin diameter must be a number from 0 to 1000."},
        {504, "1000", "wireOrPinDiameter", "1000"},
        {504, "", "wireOrPinDiameter", "0"},
        {505, "601", nullptr, "Data averaging time must be a number from 0 to 600."},
        {505, "600", "onlineAverageTime", "600"},
        {505, "", "onlineAverageTime", "0"},
        {506, "601", nullptr, "Delay time must be a number from 0 to 600."},
        {506, "0", "delayTime", "0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.id << " \"" << c.text << "\"");
        Open();
        Type(Control(c.id), c.text);
        if (c.key)
        {
            GTestModalHook noDialog;
            Leave(Control(c.id));
            EXPECT_EQ(m_saves, 1);
            EXPECT_EQ(Saved()[c.key], c.saved);
        }
        else
        {
            MessageSeen seen;
            wxTEST_DIALOG(Leave(Control(c.id)), ExpectMessage(wxOK, &seen));
            EXPECT_EQ(seen.message, c.saved);
            EXPECT_EQ(seen.caption, "Validation conflict");
            EXPECT_TRUE(seen.style & wxICON_EXCLAMATION);
            EXPECT_EQ(m_saves, 0);
            EXPECT_FALSE(std::filesystem::exists(IniPath()));
        }
    }
}

// Guards against saving (and recalculating) every time the focus merely passes through a field.
TEST_F(SettingsPanelTest, LeavingAnUnchangedFieldSavesNothing)
{
    Open();
    GTestModalHook noDialog;
    for (int id = 501; id <= 506; ++id)
        Leave(Control(id));
    EXPECT_EQ(m_saves, 0);
    EXPECT_FALSE(std::filesystem::exists(IniPath()));
}

// Guards against the description and user being lost when only they were edited, and against
// one refused field letting the others through.
TEST_F(SettingsPanelTest, DescriptionAndUserAreSavedOnEveryLeave)
{
    Open();
    GTestModalHook noDialog;
    Leave(TextOfDescriptionPanel(0));
    EXPECT_EQ(m_saves, 1);
    EXPECT_EQ(Saved().count("Info/Description"), 1u);

    TextOfDescriptionPanel(0)->ChangeValue("rat 12, second branch");
    TextOfDescriptionPanel(1)->ChangeValue("kb");
    Leave(TextOfDescriptionPanel(1));
    EXPECT_EQ(m_saves, 2);
    const Ini saved = Saved();
    EXPECT_EQ(saved.at("Info/Description"), "rat 12, second branch");
    EXPECT_EQ(saved.at("Info/User"), "kb");
    EXPECT_EQ(saved.at("eyePiece"), "1.4");
}

// Guards against descriptions growing past their 200 characters (users past 20) when typed or pasted, and
// against cutting a longer description that came from the settings file.
TEST_F(SettingsPanelTest, DescriptionTakesAtMost200Characters)
{
    Open();
    wxTextCtrl* description = TextOfDescriptionPanel(0);
    description->WriteText(wxString('a', 150));
    description->WriteText(wxString('b', 100));
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(description->GetValue(), wxString('a', 150) + wxString('b', 50));

    m_config->description = wxString('c', 250);
    m_panel->TransferDataToWindow();
    description->SetInsertionPointEnd();
    description->WriteText("d");
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(description->GetValue(), wxString('c', 250));

    TextOfDescriptionPanel(1)->WriteText(wxString('u', 20));
    TextOfDescriptionPanel(1)->WriteText("v");
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(TextOfDescriptionPanel(1)->GetValue(), wxString('u', 20));
}

// Guards against the sound choice waiting for some field to lose the focus.
TEST_F(SettingsPanelTest, CheckboxSavesAtOnce)
{
    Open();
    for (const bool on : {true, false})
    {
        auto* box = Control<wxCheckBox>(507);
        box->SetValue(on);
        wxCommandEvent event(wxEVT_CHECKBOX, 507);
        event.SetEventObject(box);
        event.SetInt(on ? 1 : 0);
        box->GetEventHandler()->ProcessEvent(event);
        EXPECT_EQ(m_config->playSound, on);
        EXPECT_EQ(Saved().at("playSound"), on ? "1" : "0");
    }
    EXPECT_EQ(m_saves, 2);
}

// Guards against a countdown locking the description and user, or leaving a settings control
// (or the optional buttons) editable.
TEST_F(SettingsPanelTest, EnableControlsLeavesDescriptionAndUserAlone)
{
    for (const bool withButtons : {false, true})
    {
        SCOPED_TRACE(withButtons ? "with buttons" : "without buttons");
        Open(withButtons);
        EXPECT_EQ(Control<wxWindow>(508) != nullptr, withButtons);
        EXPECT_EQ(Control<wxWindow>(509) != nullptr, withButtons);
        for (const bool enable : {false, true})
        {
            m_panel->EnableControls(enable);
            for (int id = 501; id <= 509; ++id)
            {
                if (wxWindow* control = Control<wxWindow>(id))
                {
                    EXPECT_EQ(control->IsEnabled(), enable) << id;
                }
            }
            EXPECT_TRUE(TextOfDescriptionPanel(0)->IsEnabled());
            EXPECT_TRUE(TextOfDescriptionPanel(1)->IsEnabled());
        }
    }
}

// Guards against the default alarm sound not being found by its name (any case, in a subfolder
// of the user's sound folder), and against that choice being written before the user saves.
TEST_F(SettingsPanelTest, AlarmTenBecomesTheChambersSoundWithoutSaving)
{
    const std::filesystem::path sound = m_home.Path() + "/.local/share/sounds/lab/ALARM10.oga";
    std::filesystem::create_directories(sound.parent_path());
    std::ofstream(sound) << "OggS";
    Open();
    EXPECT_EQ(m_config->soundFileName, sound.wstring());
    EXPECT_EQ(m_config->soundFriendlyName, L"ALARM10");
    EXPECT_FALSE(std::filesystem::exists(IniPath()));

    wxCommandEvent event(wxEVT_CHECKBOX, 507);
    event.SetInt(1);
    Control<wxCheckBox>(507)->GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(Saved().at("Sounds/fileName"), sound.string());
    EXPECT_EQ(Saved().at("Sounds/friendlyName"), "ALARM10");
}

// A refused value must not stay in its field after the focus has left it (0 typed into the tissue
// length would leave the field empty while 1.40 is still used by the graph, the file and the
// report). With a real focus change: the refusal shows, nothing is saved, and the field shows the value in use
// again, for every numeric field, typed with keys or pasted.
TEST_F(SettingsPanelTest, RefusedValueGivesWayToTheValueInUse)
{
    const struct
    {
        int id;
        bool typed; // with keys, else pasted
        const char* text;
        const char* inUse; // the field's text afterwards
    } cases[] = {
        {501, true, "0", "2.25"},    {501, false, "10.5", "2.25"}, {502, true, "33.34", "20.00"},
        {503, false, "2.5", "1.10"}, {504, true, "1001", "125"},   {505, false, "601", "4"},
        {506, true, "601", "30"},
    };
    const auto settings = [this] {
        const Configuration& c = *m_config;
        return std::make_tuple(c.eyePiece, c.targetPressure, c.ic, c.wireOrPinDiameter, c.onlineAverageTime,
                               c.delayTime);
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.id << " \"" << c.text << "\"");
        Open();
        m_config->eyePiece = 2.25;
        m_config->targetPressure = 20;
        m_config->ic = 1.1;
        m_config->wireOrPinDiameter = 125;
        m_config->onlineAverageTime = 4;
        m_config->delayTime = 30;
        m_panel->TransferDataToWindow();
        const auto before = settings();

        wxTextCtrl* field = Control(c.id);
        ASSERT_TRUE(EnterText(field, c.text, !c.typed));
        wxUIActionSimulator input;
        // (A typed 0 leaves the field empty: the toolkit shows 0 as blank.)
        ASSERT_TRUE(PumpUntil([&] { return field->IsModified() && field->GetValue() != c.inUse; }, 3000));

        MessageSeen seen;
        wxTEST_DIALOG(
            {
                input.Char(WXK_TAB);
                PumpUntil([&] { return !seen.message.empty() && wxWindow::FindFocus() != field; }, 3000);
            },
            ExpectMessage(wxOK, &seen));
        EXPECT_TRUE(seen.message.StartsWith(m_panel->FindWindow(c.id)->GetPrevSibling()->GetLabel())) << seen.message;
        EXPECT_NE(wxWindow::FindFocus(), field) << "the focus is held in the field";
        EXPECT_EQ(field->GetValue().ToStdString(), c.inUse);
        EXPECT_EQ(settings(), before);
        EXPECT_EQ(m_saves, 0);
        EXPECT_FALSE(std::filesystem::exists(IniPath()));

        // Left again unchanged: nothing more to refuse, and the settings stay.
        GTestModalHook noDialog;
        field->SetFocus();
        PumpUntil([&] { return wxWindow::FindFocus() == field; }, 3000);
        input.Char(WXK_TAB);
        PumpUntil([&] { return wxWindow::FindFocus() != field; }, 3000);
        EXPECT_EQ(field->GetValue().ToStdString(), c.inUse);
        EXPECT_EQ(settings(), before);
    }
}

// Real typing and a real focus change: guards against the save being tied to anything but the
// field losing the focus.
TEST_F(SettingsPanelTest, TypingAndTabbingAwaySaves)
{
    Open();
    wxTextCtrl* field = Control(501);
    field->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return field->IsShownOnScreen() && wxWindow::FindFocus() == field; }, 3000));
    field->SelectAll();

    GTestModalHook noDialog;
    wxUIActionSimulator input;
    input.Text("2.5");
    ASSERT_TRUE(PumpUntil([&] { return field->GetValue() == "2.5"; }, 3000));
    input.Char(WXK_TAB);
    ASSERT_TRUE(PumpUntil([&] { return m_saves == 1; }, 3000));
    EXPECT_EQ(Saved().at("eyePiece"), "2.5");
    EXPECT_DOUBLE_EQ(m_config->eyePiece, 2.5);
}
} // namespace
