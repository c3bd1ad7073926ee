#include "TimerDialog.h"

#include "forms/DialogPlacement.h"
#include "instrument/Async.h"
#include "instrument/Device.h"

#include <wx/log.h>
#include <wx/sizer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>

namespace
{
constexpr int kTimerDialogId = 1000;
constexpr int kTickMs = 1000;
constexpr int kMinDelaySeconds = 1;
constexpr int kMaxDelaySeconds = 600; // keeps every seconds-left code below the terminal codes
constexpr int kShownCode = -1;
// The form's size (it has no decorations, so it is the client size).
const wxSize kFormSize(343, 198);

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

wxString SecondsLabel(int seconds)
{
    return wxString::Format("%3d", seconds);
}
} // namespace

TimerDialog::TimerDialog(wxWindow* parent, int delaySeconds, int averagingMs, int chamber)
    : TimerFBDialog(parent, kTimerDialogId, wxEmptyString, wxDefaultPosition, kFormSize, wxBORDER_NONE),
      m_chamber(chamber),
      m_alive(std::make_shared<const bool>(true))
{
    // wxBORDER_NONE, not merely no caption: a dialog with neither still asks the window manager
    // for a border, and the toolkit then takes another window's title bar for the dialog's
    // decorations and cuts that much off its height, squashing the buttons.
    //
    // Its owner destroys it when the countdown ends, which may come while a question is open: no
    // dialog may hang on it, neither one shown while it is the active window nor one given it as
    // parent, since answering a box whose parent is gone would touch freed memory. The toolkit
    // then takes the main window.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_TRANSIENT);
    Bind(wxEVT_CHAR_HOOK, &TimerDialog::OnCharHook, this);
    Bind(wxEVT_CHAR, &TimerDialog::OnChar, this);
    wxASSERT(chamber >= 1 && chamber <= static_cast<int>(DeviceStatus::MaxChannels));
    // A delay outside the settings' range would never end (0 or less) or send seconds-left codes
    // that read as terminal ones: bring it back into the range.
    wxASSERT(delaySeconds >= kMinDelaySeconds && delaySeconds <= kMaxDelaySeconds);
    const int delay = std::clamp(delaySeconds, kMinDelaySeconds, kMaxDelaySeconds);

    // Runs on the polling thread: copy the record and hand it to the GUI thread, where the dialog
    // may have gone meanwhile.
    std::weak_ptr<const bool> alive = m_alive;
    m_subscriber = std::make_shared<Qel::PublishSubscribe::FunctionSubscriber<DeviceUpdate>>(
        [this, alive](const DeviceUpdate& update) {
            dc::async::RunOnMainThread([this, alive, copy = update] {
                if (alive.lock())
                    OnDeviceUpdate(copy);
            });
        });
    Device::Instance()->GetPublisher().Subscribe(m_subscriber);

    m_startTime = NowMs();
    m_endTime = m_startTime + delay * kTickMs;
    m_averagingStart = averagingMs > 0 ? m_endTime - averagingMs : 0;

    m_gauge->SetRange(delay);
    m_gauge->SetValue(delay);
    m_countdownLabel->SetLabel(SecondsLabel(delay));

    m_timer.Start(kTickMs, wxTIMER_CONTINUOUS);
    // The form's size is the least the dialog takes, and it grows where the controls need more: a
    // window manager then cannot squeeze the buttons below their height.
    wxSize least = GetSizer()->GetMinSize();
    least.IncTo(kFormSize);
    SetMinClientSize(least);
    Fit();
}

TimerDialog::~TimerDialog()
{
    m_timer.Stop();
    m_alive.reset();      // updates already handed over find the dialog gone
    m_subscriber.reset(); // the publisher holds it weakly: no new ones come
}

bool TimerDialog::Show(bool show)
{
    // Placed again each time it shows: the page may have been moved meanwhile, and a window
    // manager places a window without a position of its own wherever it likes.
    if (show && !IsShown())
        CentreOnMainWindow(this);
    const bool changed = TimerFBDialog::Show(show);
    if (show)
    {
        // The keyboard rests on the countdown itself, not on a button: a Return or a blank meant
        // for the main window (a key pressed twice, a bouncing key) neither takes the reading
        // before its delay nor cancels it. A window manager gives the dialog the keyboard as it
        // appears; without one this takes it.
        SetCanFocus(true);
        SetFocusIgnoringChildren();
    }
    return changed;
}

void TimerDialog::OnCharHook(wxKeyEvent& event)
{
    // From the countdown itself, Tab goes to "Read Force" and Shift+Tab to "Cancel", where Return
    // presses the button the user went to.
    if (event.GetKeyCode() == WXK_TAB && FindFocus() == this)
    {
        (event.ShiftDown() ? m_cancelButton : m_readForceButton)->SetFocus();
        return;
    }
    if (FindFocus() == this && m_keyTarget && PassEditKey(event.GetKeyCode()))
        return;
    event.Skip();
}

bool TimerDialog::PassEditKey(int code)
{
    if (code == WXK_RETURN || code == WXK_NUMPAD_ENTER)
    {
        wxCommandEvent enter(wxEVT_TEXT_ENTER, m_keyTarget->GetId());
        enter.SetEventObject(m_keyTarget);
        enter.SetString(m_keyTarget->GetValue());
        m_keyTarget->ProcessWindowEvent(enter);
        return true;
    }
    if (code == WXK_BACK)
    {
        long from = 0, to = 0;
        m_keyTarget->GetSelection(&from, &to);
        if (from == to && from > 0)
            from = to - 1;
        if (from < to)
            m_keyTarget->Remove(from, to);
        return true;
    }
    return false;
}

void TimerDialog::OnChar(wxKeyEvent& event)
{
    const int key = event.GetUnicodeKey();
    if (FindFocus() != this || !m_keyTarget || (event.GetModifiers() & (wxMOD_ALT | wxMOD_CONTROL | wxMOD_META)) ||
        key == WXK_NONE || key <= WXK_SPACE || key == WXK_DELETE)
    {
        event.Skip();
        return;
    }
    m_keyTarget->WriteText(wxString(wxUniChar(key)));
}

bool TimerDialog::HasSamples() const
{
    return !m_samples.empty();
}

float TimerDialog::GetAverage() const
{
    if (m_samples.empty())
        return 0.0f;
    double sum = 0.0;
    for (double sample : m_samples)
        sum += sample;
    return static_cast<float>(sum / static_cast<double>(m_samples.size()));
}

void TimerDialog::OnDeviceUpdate(const DeviceUpdate& update)
{
    if (update.type != DeviceUpdateType::Forces || m_averagingStart == 0 || NowMs() <= m_averagingStart)
        return;
    std::array<float, DeviceStatus::MaxSamples> channel;
    if (!update.status.ChamberForces(m_chamber, channel))
        return; // the instrument has no channel for this chamber: its zeros are no force
    // A garbled reply can decode to NaN or infinity, which would make the whole mean one: its
    // samples are left out and the mean is that of the good replies.
    if (!std::all_of(std::begin(channel), std::end(channel), [](float force) { return std::isfinite(force); }))
        return;
    for (std::size_t sample = 0; sample < DeviceStatus::MaxSamples; ++sample)
        m_samples.push_back(static_cast<double>(channel[sample]));
}

void TimerDialog::OnClose(wxCloseEvent& event)
{
    // The default processing only hides a modeless dialog; its owner destroys it.
    event.Skip();
}

void TimerDialog::OnInitDialog(wxInitDialogEvent& event)
{
    if (!m_finished)
        m_signal(kShownCode, m_chamber);
    event.Skip();
}

void TimerDialog::OnReadForce(wxCommandEvent& WXUNUSED(event))
{
    Finish(kReadForceNow);
}

void TimerDialog::OnCancel(wxCommandEvent& WXUNUSED(event))
{
    Finish(wxID_CANCEL);
}

void TimerDialog::OnTimer(wxTimerEvent& event)
{
    if (m_finished)
        return;
    const int secondsLeft = m_gauge->GetValue();
    if (secondsLeft <= 1)
    {
        Finish(wxID_OK);
        return;
    }
    m_signal(secondsLeft - 1, m_chamber);
    m_gauge->SetValue(secondsLeft - 1);
    m_countdownLabel->SetLabel(SecondsLabel(secondsLeft - 1));
    event.Skip();
}

void TimerDialog::Abandon()
{
    m_finished = true;
    m_timer.Stop();
    Hide();
}

void TimerDialog::Finish(int code)
{
    if (m_finished)
        return;
    m_finished = true;
    // Stopped before the slot runs: a tick between a terminal code and the owner's deferred
    // destruction would otherwise send more codes, even a 5100 after a cancel.
    m_timer.Stop();
    m_signal(code, m_chamber);
    Close(false);
}
