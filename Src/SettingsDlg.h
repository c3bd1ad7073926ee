#pragma once

#include "SystemSounds.h"

#include <wx/panel.h>

#include <vector>

class Configuration;
class wxTextCtrl;

// The chamber's description and user, saved whenever either field loses the focus.
class DescriptionAndUserPanel : public wxPanel
{
public:
    // The configuration belongs to the caller and must outlive the panel.
    DescriptionAndUserPanel(wxWindow* parent, Configuration& configuration, wxWindowID id, const wxPoint& pos,
                            const wxSize& size, long style, const wxString& name);

    // Shows the configuration's texts whole, however long.
    bool TransferDataToWindow() override;

    // Takes and saves what was typed into either field and not yet saved (a command needs the
    // settings while the field still has the focus).
    void TakeTypedTexts();

private:
    // One of the two fields with its limit. A text put in by typing or pasting, by any road,
    // takes as much as fits, and the field's own text stays: what goes beyond the limit is the
    // end of what was just put in. The limit is the field's own (200 or 20 characters), or the
    // length of a longer text that came from a file, which may be shortened but not lengthened.
    struct LimitedField
    {
        wxTextCtrl* field;
        wxString* value;    // the configuration's text
        long maxLength;     // as typed
        wxString last;      // the field's text as of the last trim
        bool trimPending;
        long middleClickAt; // where a middle click put the primary selection, or -1
    };

    void OnKillFocus(wxFocusEvent& event);
    void OnLimitedText(wxCommandEvent& event);
    void OnMiddleDown(wxMouseEvent& event);
    void OnKeyOrClick(wxEvent& event);
    void Trim(LimitedField& limited);
    // Fits the texts, takes them into the configuration and saves it.
    void SaveTexts();

    wxTextCtrl* m_description;
    wxTextCtrl* m_user;
    Configuration* m_configuration;
    LimitedField m_limited[2];

    wxDECLARE_EVENT_TABLE();
};

// A chamber's settings beside its readings grid. Every field edits the chamber's Configuration in
// place and saves it as soon as the user leaves a changed field (or toggles the sound checkbox);
// the configuration's change callback applies the new settings.
class SettingsPanel : public wxPanel
{
public:
    // Window ids of the panel and its controls.
    enum
    {
        ID_PANEL = 500,
        ID_TISSUE_LENGTH = 501,
        ID_TARGET_PRESSURE = 502,
        ID_NORMALIZATION_FACTOR = 503,
        ID_WIRE_DIAMETER = 504,
        ID_AVERAGING_TIME = 505,
        ID_DELAY_TIME = 506,
        ID_PLAY_SOUND = 507,
        ID_OK = 508,
        ID_CANCEL = 509,
    };

    // The configuration belongs to the caller and must outlive the panel. withButtons adds an
    // "OK" and a "Cancel" button that do nothing (the chamber page passes false).
    SettingsPanel(wxWindow* parent, Configuration& configuration, bool withButtons);
    ~SettingsPanel() override;

    // Enables or disables the settings fields, the checkbox and the buttons; the description and
    // user fields stay as they are.
    void EnableControls(bool enable);

    // Judges what was typed into the panel's fields and not yet judged, as leaving the field does
    // (a command needs the settings while a field may still hold a value being typed): a right
    // value is taken and saved; a wrong one is refused with the field's message and false
    // returned, also while a refusal is already on the screen. The description and user are
    // taken as they are.
    bool TakeTypedValues();

private:
    void OnKillFocus(wxFocusEvent& event);
    void OnPlaySoundChanged(wxCommandEvent& event);
    void OnButton(wxCommandEvent& event);
    // Whether the settings field holds a value its validator and its range take; if not, says
    // why, shows the value in use in it again and returns false.
    bool AcceptField(wxTextCtrl& field);
    // Judges the field's typed value once: takes and saves it, or refuses it; the field then
    // counts as unedited until typed into again. False when refused or while another judgement
    // shows its message (a message box moves the focus, which must not judge again).
    bool JudgeField(wxTextCtrl& field);
    // Takes the last system sound named "alarm10" (any case) as the chamber's sound, without saving.
    void SelectDefaultSound();

    std::vector<SystemSound> m_systemSounds;
    Configuration* m_configuration;
    bool m_withButtons;
    DescriptionAndUserPanel* m_descriptionPanel;
    bool m_judging = false;

    wxDECLARE_EVENT_TABLE();
};
