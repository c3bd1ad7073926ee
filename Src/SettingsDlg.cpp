#include "SettingsDlg.h"

#include "Configuration.h"
#include "DataFileCheck.h"
#include "FileBounds.h"
#include "NumberEntry.h"
#include "RangeRefusal.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/valgen.h>
#include <wx/valnum.h>
#include <wx/valtext.h>

#include <algorithm>
#include <iterator>
#include <utility>

#ifdef __WXGTK__
#include <dlfcn.h>
#endif

namespace
{
// One numeric settings field: its row in the panel and the Configuration member it edits.
struct NumericField
{
    int id;
    const wchar_t* caption;
    const wchar_t* unit;
    double Configuration::*doubleMember; // floating-point fields
    int Configuration::*intMember;       // integer fields
    int decimals;
    SettingRange range;
};

const NumericField Fields[] = {
    {SettingsPanel::ID_TISSUE_LENGTH, L"Tissue length", L"mm", &Configuration::eyePiece, nullptr, 2,
     Configuration::TissueLengthRange},
    {SettingsPanel::ID_TARGET_PRESSURE, L"Target pressure", L"kPa", &Configuration::targetPressure, nullptr, 2,
     Configuration::TargetPressureRange},
    {SettingsPanel::ID_NORMALIZATION_FACTOR, L"Normalization factor", L"", &Configuration::ic, nullptr, 2,
     Configuration::NormalizationFactorRange},
    {SettingsPanel::ID_WIRE_DIAMETER, L"Wire or pin diameter", L"\u00B5m", &Configuration::wireOrPinDiameter, nullptr,
     0, Configuration::WireDiameterRange},
    {SettingsPanel::ID_AVERAGING_TIME, L"Data averaging time", L"sec", nullptr, &Configuration::onlineAverageTime, 0,
     Configuration::AveragingTimeRange},
    {SettingsPanel::ID_DELAY_TIME, L"Delay time", L"sec", nullptr, &Configuration::delayTime, 0,
     Configuration::DelayTimeRange},
};
// The first group holds the first four fields, the second the rest.
const size_t FirstGroupSize = 4;

const int FieldWidth = 80;
const int Border = 10;
const int ButtonSpacer = 20;
const unsigned long DescriptionMaxLength = 200;
const unsigned long UserMaxLength = 20;
// The description and user fields are at least as wide as this text.
const wxString MinWidthText = "012345678901234567890123456789";

// The bytes the character takes in UTF-8 (a lone surrogate as the three it would take).
size_t Utf8Length(wxUniChar c)
{
    const wxUniChar::value_type code = c.GetValue();
    return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

#ifdef __WXGTK__
// Whether the focus leaves a control of the window because the window itself loses the keyboard:
// GTK is then dispatching a focus change of the top-level window (a focus change within the window
// comes from a key, a click or the program). The toolkit tells the window only after its control.
bool WindowLosesKeyboard(wxWindow*)
{
    using CurrentEvent = void* (*)();
    using EventType = int (*)(const void*);
    using FreeEvent = void (*)(void*);
    static const auto current = reinterpret_cast<CurrentEvent>(dlsym(RTLD_DEFAULT, "gtk_get_current_event"));
    static const auto type = reinterpret_cast<EventType>(dlsym(RTLD_DEFAULT, "gdk_event_get_event_type"));
    static const auto release = reinterpret_cast<FreeEvent>(dlsym(RTLD_DEFAULT, "gdk_event_free"));
    const int focusChange = 12; // GDK_FOCUS_CHANGE
    void* event = current && type && release ? current() : nullptr;
    if (!event)
        return false;
    const bool losing = type(event) == focusChange;
    release(event);
    return losing;
}
#else
bool WindowLosesKeyboard(wxWindow* control)
{
    auto* window = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(control));
    return window && !window->IsActive();
}
#endif

// Goes ahead of a numeric field's own handlers, of which its validator writes the text anew on
// every focus loss: when the window loses the keyboard, the field's focus loss ends here, so that
// the text stays as typed and nothing is judged.
class KeepTextWhileAway : public wxEvtHandler
{
public:
    KeepTextWhileAway() { Bind(wxEVT_KILL_FOCUS, &KeepTextWhileAway::OnKillFocus, this); }

private:
    void OnKillFocus(wxFocusEvent& event)
    {
        auto* control = dynamic_cast<wxWindow*>(event.GetEventObject());
        if (!control || !WindowLosesKeyboard(control))
            event.Skip();
    }
};

bool IsSettingsField(int id)
{
    return id >= SettingsPanel::ID_TISSUE_LENGTH && id <= SettingsPanel::ID_DELAY_TIME;
}
} // namespace

wxBEGIN_EVENT_TABLE(DescriptionAndUserPanel, wxPanel)
wxEND_EVENT_TABLE()

DescriptionAndUserPanel::DescriptionAndUserPanel(wxWindow* parent, Configuration& configuration, wxWindowID id,
                                                 const wxPoint& pos, const wxSize& size, long style,
                                                 const wxString& name)
    : wxPanel(parent, id, pos, size, style, name), m_configuration(&configuration)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    auto* descriptionBox = new wxBoxSizer(wxVERTICAL);
    descriptionBox->Add(new wxStaticText(this, wxID_ANY, "Description"), 0, wxALL, 5);
    m_description = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
    descriptionBox->Add(m_description, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);
    sizer->Add(descriptionBox, 1, wxEXPAND | wxBOTTOM, 5);

    auto* userBox = new wxBoxSizer(wxVERTICAL);
    userBox->Add(new wxStaticText(this, wxID_ANY, "User"), 0, wxALL, 5);
    m_user = new wxTextCtrl(this, wxID_ANY);
    userBox->Add(m_user, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    sizer->Add(userBox, 1, wxEXPAND, 5);

    // GTK's multi-line control has no length limit of its own, its single-line control refuses a
    // paste that does not fit whole (and deletes the selection it was to replace), and no control
    // counts the bytes a data file holds: the panel keeps both texts within their limits itself.
    m_limited[0] = {m_description, &configuration.description, static_cast<long>(DescriptionMaxLength), {}, false, -1};
    m_limited[1] = {m_user, &configuration.user, static_cast<long>(UserMaxLength), {}, false, -1};
    for (const LimitedField& limited : m_limited)
    {
#ifndef __WXGTK__
        limited.field->SetMaxLength(limited.maxLength);
#endif
        limited.field->Bind(wxEVT_TEXT, &DescriptionAndUserPanel::OnLimitedText, this);
        limited.field->Bind(wxEVT_MIDDLE_DOWN, &DescriptionAndUserPanel::OnMiddleDown, this);
        limited.field->Bind(wxEVT_KEY_DOWN, &DescriptionAndUserPanel::OnKeyOrClick, this);
        limited.field->Bind(wxEVT_LEFT_DOWN, &DescriptionAndUserPanel::OnKeyOrClick, this);
    }

    const int minWidth = GetTextExtent(MinWidthText).x;
    m_description->SetMinSize(wxSize(minWidth, -1));
    m_user->SetMinSize(wxSize(minWidth, -1));

    SetSizerAndFit(sizer);

    m_description->SetValidator(wxTextValidator(wxFILTER_NONE, &configuration.description));
    m_user->SetValidator(wxTextValidator(wxFILTER_NONE, &configuration.user));
    m_description->Bind(wxEVT_KILL_FOCUS, &DescriptionAndUserPanel::OnKillFocus, this);
    m_user->Bind(wxEVT_KILL_FOCUS, &DescriptionAndUserPanel::OnKillFocus, this);
}

bool DescriptionAndUserPanel::TransferDataToWindow()
{
#ifndef __WXGTK__
    // The control refuses a text longer than its limit outright and stays empty.
    m_user->SetMaxLength(std::max<unsigned long>(UserMaxLength, m_configuration->user.length()));
#endif
    const bool transferred = wxPanel::TransferDataToWindow();
    for (LimitedField& limited : m_limited)
    {
        limited.last = limited.field->GetValue();
        limited.field->DiscardEdits();
    }
    return transferred;
}

void DescriptionAndUserPanel::TakeTypedTexts()
{
    if (m_description->IsModified() || m_user->IsModified())
        SaveTexts();
}

void DescriptionAndUserPanel::OnKillFocus(wxFocusEvent& event)
{
    event.Skip();
    // The focus also leaves while the page is torn down, when its configuration may be gone.
    if (IsBeingDeleted())
        return;
    SaveTexts();
}

void DescriptionAndUserPanel::SaveTexts()
{
    for (LimitedField& limited : m_limited)
    {
        if (limited.trimPending)
            Trim(limited);
    }
    TransferDataFromWindow();
    // What is saved is what the field shows, and what is saved opens again.
    for (LimitedField& limited : m_limited)
    {
        const wxString fitted = DataFileText(*limited.value);
        if (fitted != *limited.value)
        {
            *limited.value = fitted;
            limited.field->ChangeValue(fitted);
        }
        limited.last = limited.field->GetValue();
        limited.field->DiscardEdits();
    }
    m_configuration->Save();
}

void DescriptionAndUserPanel::OnLimitedText(wxCommandEvent& event)
{
    event.Skip();
    for (LimitedField& limited : m_limited)
    {
        // Not here: GTK is still inside the insertion, and changing its text now corrupts it.
        if (limited.field == event.GetEventObject() && !limited.trimPending)
        {
            limited.trimPending = true;
            CallAfter([this, &limited] {
                if (limited.trimPending)
                    Trim(limited);
            });
        }
    }
}

void DescriptionAndUserPanel::OnMiddleDown(wxMouseEvent& event)
{
    event.Skip();
    for (LimitedField& limited : m_limited)
    {
        long position = -1;
        if (limited.field == event.GetEventObject() &&
            limited.field->HitTest(event.GetPosition(), &position) != wxTE_HT_UNKNOWN)
            limited.middleClickAt = position;
    }
}

void DescriptionAndUserPanel::OnKeyOrClick(wxEvent& event)
{
    event.Skip();
    for (LimitedField& limited : m_limited)
    {
        if (limited.field == event.GetEventObject())
            limited.middleClickAt = -1;
    }
}

void DescriptionAndUserPanel::Trim(LimitedField& limited)
{
    limited.trimPending = false;
    wxTextCtrl* const field = limited.field;
    const wxString text = field->GetValue();
    // A text that came from the settings file or a data file is taken whole.
    if (text != *limited.value)
    {
        // What was put in since the last trim ends where the cursor now stands (typing, a paste
        // from the clipboard, replacing a selection), or, for a middle-click paste that leaves the
        // cursor where it was, after the point clicked; only where neither fits is it taken from
        // the text that stayed the same before and after it.
        const wxString& before = limited.last;
        const long length = static_cast<long>(text.length());
        const long grown = length - static_cast<long>(before.length());
        const size_t shorter = std::min(text.length(), before.length());
        size_t head = 0;
        while (head < shorter && text[head] == before[head])
            ++head;
        size_t tail = 0;
        while (tail < shorter - head && text[text.length() - 1 - tail] == before[before.length() - 1 - tail])
            ++tail;
        // Whether what was put in can end at end: the text after it is the end of the one before,
        // and a text that only grew is the one before with the new characters in one place.
        const bool onlyInserted = grown > 0 && head + tail == before.length();
        const auto endsAt = [&](long end) {
            if (end < 0 || end > length)
                return false;
            const size_t after = static_cast<size_t>(length - end);
            if (after > before.length() || text.compare(end, after, before, before.length() - after, after) != 0)
                return false;
            return !onlyInserted || (end >= grown && text.compare(0, end - grown, before, 0, end - grown) == 0);
        };
        const long clicked = limited.middleClickAt;
        limited.middleClickAt = -1;
        const long cursor = field->GetInsertionPoint();
        const bool afterClick = onlyInserted && clicked >= 0 && endsAt(clicked + grown);
        long end = length - static_cast<long>(tail);
        long start = static_cast<long>(head);
        if (afterClick || endsAt(cursor))
        {
            end = afterClick ? clicked + grown : cursor;
            // What a replaced selection held is unknown, but what gives way is never more than
            // what was put in.
            start = onlyInserted ? end - grown : 0;
        }
        // Beyond the limit, the end of what was put in gives way; never more bytes than a data
        // file holds either, so that replacing letters by wider ones cannot grow the text past
        // what a saved file may hold.
        const long allowed = std::max(limited.maxLength, static_cast<long>(before.length()));
        long cut = std::max(start, end - std::max(0L, length - allowed));
        size_t bytes = 0;
        for (long i = 0; i < length; ++i)
            bytes += i < cut || i >= end ? Utf8Length(text[i]) : 0;
        while (bytes > DataFileCheck::MaxValueLength && cut > 0)
            bytes -= Utf8Length(text[--cut]);
        if (cut < end)
            field->Remove(cut, end);
        // A character a data file cannot hold shows as the blank it is saved as.
        const wxString value = field->GetValue();
        const wxString fitted = XmlText(value);
        if (fitted != value)
        {
            const long point = field->GetInsertionPoint();
            field->ChangeValue(fitted);
            field->SetInsertionPoint(point);
        }
    }
    limited.last = field->GetValue();
}

wxBEGIN_EVENT_TABLE(SettingsPanel, wxPanel)
wxEND_EVENT_TABLE()

SettingsPanel::SettingsPanel(wxWindow* parent, Configuration& configuration, bool withButtons)
    : wxPanel(parent, ID_PANEL, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      m_configuration(&configuration),
      m_withButtons(withButtons),
      m_descriptionPanel(nullptr)
{
    auto* mainSizer = new wxBoxSizer(wxHORIZONTAL);
    m_descriptionPanel = new DescriptionAndUserPanel(this, configuration, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                     wxTAB_TRAVERSAL, wxEmptyString);
    mainSizer->Add(m_descriptionPanel, 0, wxEXPAND | wxALL, Border);

    auto* column = new wxBoxSizer(wxVERTICAL);
    // One caption width for both groups, so that their fields line up.
    int captionWidth = 0;
    for (const NumericField& field : Fields)
        captionWidth = std::max(captionWidth, GetTextExtent(field.caption).x);

    wxFlexGridSizer* grid = nullptr;
    for (size_t i = 0; i < std::size(Fields); ++i)
    {
        const NumericField& field = Fields[i];
        if (i == 0 || i == FirstGroupSize)
            grid = new wxFlexGridSizer(3, 0, 0);
        grid->Add(new wxStaticText(this, wxID_ANY, field.caption, wxDefaultPosition, wxSize(captionWidth, -1)), 0,
                  wxALIGN_CENTER_VERTICAL | wxRIGHT, Border);
        auto* text = new wxTextCtrl(this, field.id, wxEmptyString, wxDefaultPosition, wxSize(FieldWidth, -1),
                                    wxTE_RIGHT);
        grid->Add(text, 0, field.id == ID_WIRE_DIAMETER ? wxALIGN_CENTER_VERTICAL | wxRIGHT : wxRIGHT | wxBOTTOM,
                  Border);
        grid->Add(new wxStaticText(this, wxID_ANY, field.unit), 0, wxALIGN_CENTER_VERTICAL);
        if (i + 1 == FirstGroupSize || i + 1 == std::size(Fields))
        {
            column->Add(grid, 0, wxALL, Border);
            column->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL), 0,
                        wxEXPAND | wxALL, Border);
        }
    }

    auto* playSound = new wxCheckBox(this, ID_PLAY_SOUND, "Play sound on delay completion");
    playSound->SetValue(configuration.playSound);
    column->Add(playSound, 0, wxALL, Border);

    SelectDefaultSound();

    if (m_withButtons)
    {
        column->AddSpacer(ButtonSpacer);
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        auto* ok = new wxButton(this, ID_OK, "OK");
        auto* cancel = new wxButton(this, ID_CANCEL, "Cancel");
        buttons->Add(ok, 0, wxRIGHT, Border);
        buttons->Add(cancel);
        column->Add(buttons, 0, wxALL, Border);
        ok->Bind(wxEVT_BUTTON, &SettingsPanel::OnButton, this);
        cancel->Bind(wxEVT_BUTTON, &SettingsPanel::OnButton, this);
    }

    for (const NumericField& field : Fields)
    {
        wxWindow* text = FindWindow(field.id);
        if (field.doubleMember)
        {
            NumberValidator<wxFloatingPointValidator<double>> validator(
                &(configuration.*field.doubleMember), field.decimals, wxNUM_VAL_ZERO_AS_BLANK);
            validator.SetRange(field.range.min, field.range.max);
            text->SetValidator(validator);
        }
        else
        {
            NumberValidator<wxIntegerValidator<int>> validator(&(configuration.*field.intMember), 0,
                                                               wxNUM_VAL_ZERO_AS_BLANK);
            validator.SetRange(static_cast<int>(field.range.min), static_cast<int>(field.range.max));
            text->SetValidator(validator);
        }
        text->Bind(wxEVT_KILL_FOCUS, &SettingsPanel::OnKillFocus, this);
        // Leaving the window for another program, on minimising, or for a menu or a key the
        // window manager takes: the text stays as typed, however far (0. on its way to 0.5), and
        // is judged when the focus moves on within the window or a command needs it.
        text->PushEventHandler(new KeepTextWhileAway);
    }
    // Bound like the fields, so that settings taken over from a data file or reloaded from the
    // settings file show in the checkbox too, not only those of construction.
    playSound->SetValidator(wxGenericValidator(&configuration.playSound));
    playSound->Bind(wxEVT_CHECKBOX, &SettingsPanel::OnPlaySoundChanged, this);

    mainSizer->Add(column, 1, wxEXPAND);
    mainSizer->SetSizeHints(this);
    SetSizerAndFit(mainSizer);

    // Validation and data transfer also reach the description panel's fields.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_VALIDATE_RECURSIVELY);
    Layout();
    TransferDataToWindow();
}

SettingsPanel::~SettingsPanel()
{
    for (const NumericField& field : Fields)
    {
        if (wxWindow* text = FindWindow(field.id))
            text->PopEventHandler(true);
    }
}

void SettingsPanel::EnableControls(bool enable)
{
    for (int id = ID_TISSUE_LENGTH; id <= ID_CANCEL; ++id)
    {
        if (wxWindow* window = FindWindowById(id, this))
            window->Enable(enable);
    }
}

void SettingsPanel::OnKillFocus(wxFocusEvent& event)
{
    // Skipped in every case so that the focus change completes.
    event.Skip();
    // The focus also leaves while the page is torn down, when its configuration may be gone.
    if (!IsSettingsField(event.GetId()) || IsBeingDeleted())
        return;
    auto* field = dynamic_cast<wxTextCtrl*>(FindWindow(event.GetId()));
    // Only the field left is judged and taken: the others may hold values of a loaded data file
    // beyond the panel's ranges, which give that file's result and stay until they are edited.
    if (field && field->IsModified())
        JudgeField(*field);
}

bool SettingsPanel::TakeTypedValues()
{
    // A refusal on the screen: its value is not yet settled.
    if (m_judging)
        return false;
    for (const NumericField& numeric : Fields)
    {
        auto* field = dynamic_cast<wxTextCtrl*>(FindWindow(numeric.id));
        if (field && field->IsModified() && !JudgeField(*field))
            return false;
    }
    m_descriptionPanel->TakeTypedTexts();
    return true;
}

bool SettingsPanel::JudgeField(wxTextCtrl& field)
{
    if (m_judging)
        return false;
    m_judging = true;
    const bool accepted = AcceptField(field);
    if (accepted)
    {
        field.GetValidator()->TransferFromWindow();
        m_configuration->Save();
    }
    field.DiscardEdits();
    m_judging = false;
    return accepted;
}

bool SettingsPanel::AcceptField(wxTextCtrl& text)
{
    const auto field = std::find_if(std::begin(Fields), std::end(Fields),
                                    [&](const NumericField& f) { return f.id == text.GetId(); });
    wxValidator* validator = text.GetValidator();
    if (field == std::end(Fields) || !validator)
        return false;
    if (!validator->Validate(this))
        return false; // the validator has said why
    // A text that is no number of the field, out of its range or with more decimals than it takes
    // is refused with a message that names the field, nothing is saved, and the field shows the
    // value in use again. (The field does not keep the focus until corrected: the user may want
    // to leave it as it was, or go on elsewhere, and must never be held in it.)
    const int decimals = field->doubleMember ? field->decimals : 0;
    if (AcceptFieldText(this, field->caption, text.GetValue(), decimals, field->range.min, field->range.max))
        return true;
    validator->TransferToWindow();
    return false;
}

void SettingsPanel::OnPlaySoundChanged(wxCommandEvent& event)
{
    m_configuration->playSound = event.IsChecked();
    m_configuration->Save();
}

void SettingsPanel::OnButton(wxCommandEvent&)
{
    // The buttons have no action of their own; the event ends here.
}

void SettingsPanel::SelectDefaultSound()
{
    m_systemSounds = GetSystemSounds();
    for (const SystemSound& sound : m_systemSounds)
    {
        if (wxString(sound.name).Lower() == "alarm10")
        {
            m_configuration->soundFileName = sound.fileName;
            m_configuration->soundFriendlyName = sound.friendlyName;
        }
    }
}
