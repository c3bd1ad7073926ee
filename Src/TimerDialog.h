#pragma once

#include "forms/TimerFBDialog.h"
#include "instrument/DeviceUpdate.h"
#include "instrument/PublishSubscribe.h"

#include <boost/signals2/signal.hpp>
#include <wx/textctrl.h>

#include <cstdint>
#include <memory>
#include <vector>

// The modeless countdown before a measured reading: counts the delay down once a second and
// collects the chamber's forces from the instrument during the last part of it (the averaging
// window). Everything it has to say goes out through m_signal as (code, chamber):
//   -1 shown (again), delay-1 .. 1 seconds still to go, then one terminal code:
//   wxID_OK (5100) countdown complete, wxID_CANCEL (5101) cancelled, kReadForceNow (5105) force
//   wanted at once. Nothing follows a terminal code; the owner then destroys the dialog with
//   Destroy(), also from inside its slot and while a question is open: no other dialog ever takes
//   the countdown as its parent.
//
//     auto* dialog = new TimerDialog(page, delaySeconds, averagingSeconds * 1000, chamber);
//     dialog->m_signal.connect([](int code, int chamber) { ... dialog->GetAverage() ... });
//     dialog->Show(true);
class TimerDialog : public TimerFBDialog
{
public:
    // The code sent when the user asks for the force before the countdown ends.
    static constexpr int kReadForceNow = 5105;

    // delaySeconds: 1 to 600; averagingMs: the length of the averaging window (0: nothing is
    // collected); chamber: 1 to 4, whose channel (chamber - 1) is collected.
    TimerDialog(wxWindow* parent, int delaySeconds, int averagingMs, int chamber);
    // Unsubscribes: no update reaches the dialog any more, not even one already in flight.
    ~TimerDialog() override;

    // Shows the dialog centred on the main window (the top-level window of its parent), with the
    // keyboard on the dialog itself: Return and the blank press no button until the user goes to
    // one with Tab or Shift+Tab.
    bool Show(bool show = true) override;

    // Keys typed while the keyboard rests on the countdown itself that can belong to a value
    // (printable characters but the blank, Backspace) and Return go to target, a text field, as
    // if typed there: a value typed or sent by a keyboard-wedge device during the countdown is
    // kept rather than dropped. Null: such keys do nothing.
    void SetKeyTarget(wxTextCtrl* target) { m_keyTarget = target; }

    // At least one force was collected.
    bool HasSamples() const;
    // The mean of the collected forces in mN (summed in double precision); 0 when there is none.
    float GetAverage() const;

    // Ends the countdown without a code, for an owner whose data the reading no longer belongs
    // to; the owner then destroys the dialog.
    void Abandon();

    // Takes one instrument update on the GUI thread: a forces update inside the averaging
    // window adds the five mN samples of the chamber's channel.
    void OnDeviceUpdate(const DeviceUpdate& update);

    boost::signals2::signal<void(int code, int chamber)> m_signal;

private:
    void OnClose(wxCloseEvent& event) override;
    void OnInitDialog(wxInitDialogEvent& event) override;
    void OnReadForce(wxCommandEvent& event) override;
    void OnCancel(wxCommandEvent& event) override;
    void OnTimer(wxTimerEvent& event) override;
    void OnCharHook(wxKeyEvent& event);
    // Return and Backspace for the key target; whether the key was one of them.
    bool PassEditKey(int code);
    // A character typed while the keyboard rests on the countdown itself goes to the key target.
    void OnChar(wxKeyEvent& event);

    // Sends a terminal code once: stops the countdown, emits, and hides the dialog.
    void Finish(int code);

    int64_t m_startTime = 0;      // steady clock, ms
    int64_t m_endTime = 0;        // m_startTime + delay
    int64_t m_averagingStart = 0; // m_endTime - averaging length; 0: nothing is averaged
    std::vector<double> m_samples; // mN
    int m_chamber = 0;
    std::shared_ptr<Qel::PublishSubscribe::FunctionSubscriber<DeviceUpdate>> m_subscriber;
    // Lives exactly as long as the dialog: an update handed to the GUI thread checks it first.
    std::shared_ptr<const bool> m_alive;
    bool m_finished = false; // a terminal code was sent
    wxTextCtrl* m_keyTarget = nullptr;
};
