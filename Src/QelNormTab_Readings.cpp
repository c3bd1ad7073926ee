// The roads by which a chamber page adds, changes and deletes points.
#include "QelNormTab.h"

#include "ChangeReading.h"
#include "ForceUnits.h"
#include "SettingsDlg.h"
#include "SystemSounds.h"
#include "TimerDialog.h"
#include "instrument/Device.h"

#include <boost/bind/bind.hpp>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/textctrl.h>
#include <wx/translation.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <utility>

namespace
{
// Countdown signal codes: the countdown started, ran out, was cancelled, or the force is wanted now.
constexpr int kCountdownStarted = -1;
constexpr int kCountdownComplete = wxID_OK;
constexpr int kCountdownCancelled = wxID_CANCEL;
constexpr int kReadForceNow = TimerDialog::kReadForceNow;
// Windows below the page that a countdown disables: field, button, grid, graph and the rest of
// the page's id range.
constexpr int kFirstPageControl = 401;
constexpr int kLastPageControl = 411;
// The force sample of an update that the immediate reading takes: the last of the five.
constexpr int kImmediateSample = 4;

// How long the keys must rest, once the queue has drained, before a refused value is reported.
constexpr int kQuietBeforeReportMs = 500;

// A double click's longest interval where the desktop does not say.
constexpr int kDefaultDoubleClickMs = 400;

// How often a waiting reading looks whether the program stops.
constexpr std::chrono::milliseconds kStopLookInterval(20);

// The immediate reading's result, shared by the waiting pool thread and the polling thread's
// subscriber; it lives as long as either holds it, so a publish that started just before the
// wait ended still writes into valid memory. The first value wins.
class PendingForce
{
public:
    void Offer(float force)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_arrived)
            {
                m_force = force;
                m_arrived = true;
            }
        }
        m_event.Set();
    }

    // Waits at most the given time, and no longer than until the program stops (the pool's stop
    // event: the program cannot end, nor free its single-instance lock, while a worker waits);
    // returns whether a force arrived, and the force.
    bool Wait(int milliseconds, float& force)
    {
        const std::shared_ptr<dc::async::Event> stop = dc::async::GetStopEvent();
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;)
        {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || m_event.WaitFor(static_cast<int>(std::min(left, kStopLookInterval).count())) ||
                stop->WaitFor(0))
                break;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        force = m_force;
        return m_arrived;
    }

private:
    std::mutex m_mutex;
    bool m_arrived = false;
    float m_force = 0.0f;
    dc::async::Event m_event;
};

// A force typed into a reading editor that showed mN or g, in mN.
double InMilliNewton(double shown, bool shownInMilliNewton)
{
    return shownInMilliNewton ? shown : shown * kMilliNewtonsPerGram;
}

wxString ReadingLimitMessage()
{
    return wxString::Format(wxGetTranslation(wxString::FromUTF8("Normalization unsuccessful \u2013 Repeat with "
                                                                 "increment in each stretch \u2013 Maximum %d "
                                                                 "stretches to reach Target Pressure")),
                            QelNormTab::MaxReadings);
}
} // namespace

void QelNormTab::OnAddReading(wxCommandEvent& event)
{
    const long long now = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count();
    const int doubleClickMs = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);
    const bool quickRepeat = now - m_lastPressMs < (doubleClickMs > 0 ? doubleClickMs : kDefaultDoubleClickMs);
    m_lastPressMs = now;
    const bool underWay = !CanStartReading();
    // Nothing new in the field: a press while its value is being read, or the second and third
    // of a quick series of clicks or Returns, is the press that entered it.
    if (!FieldHasNewValue() && (underWay || quickRepeat))
        return;

    // Values entered by Return may come faster than a box can be read (a keyboard-wedge device
    // types the next one at once), and so may any value entered while a reading is under way: a
    // refusal waits until the keys rest. A click is answered at once.
    if (underWay || event.GetEventType() == wxEVT_TEXT_ENTER)
    {
        if (!TakeEnteredValue())
            return;
        if (underWay)
        {
            m_queuedMicrometers.push_back(m_micrometer);
            MarkFieldEntered();
            m_micrometerCtrl->SelectAll();
            return;
        }
    }
    else
    {
        // A value the validator cannot take (pasted text, too large) must not leave the previous
        // micrometer in place for the new point.
        const bool transferred = m_micrometerCtrl->GetValidator()->TransferFromWindow();
        if (RefuseReadingPastLimit())
            return;
        if (!transferred || !(m_micrometer > 0) || m_micrometer > MaxMicrometer)
        {
            wxMessageBox("Reading is out of bounds", wxMessageBoxCaptionStr, wxOK | wxCENTRE, this);
            return;
        }
    }
    if (!m_online)
    {
        AddManualReading();
        return;
    }
    wxWindow* focus = wxWindow::FindFocus();
    m_fieldHadFocus = focus == m_micrometerCtrl || focus == m_addPointButton;
    MarkFieldEntered();
    StartReadingAt(m_micrometer);
    // What is typed next is the next value, into the field while the instrument is read at once and
    // through the countdown while one runs: it replaces the one just entered instead of going
    // after it. That one stays in sight, and Return enters it again should the instrument give
    // nothing.
    m_micrometerCtrl->SelectAll();
}

bool QelNormTab::TakeEnteredValue()
{
    const wxString text = m_micrometerCtrl->GetValue();
    const bool pastLimit = StretchesToCome() >= static_cast<size_t>(MaxReadings);
    const bool transferred = !pastLimit && m_micrometerCtrl->GetValidator()->TransferFromWindow();
    if (!pastLimit && transferred && m_micrometer > 0 && m_micrometer <= MaxMicrometer)
        return true;
    // What is typed next replaces the refused value, which comes back with the report.
    MarkFieldEntered();
    m_micrometerCtrl->SelectAll();
    if (!m_refusedOutOfBounds && !m_refusedPastLimit)
        m_firstRefusedText = text;
    (pastLimit ? m_refusedPastLimit : m_refusedOutOfBounds) = true;
    if (CanStartReading())
        m_reportTimer.StartOnce(kQuietBeforeReportMs);
    return false;
}

void QelNormTab::BindMicrometerEntry()
{
    m_micrometerCtrl->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
        event.Skip();
        if (m_writingField)
            return;
        m_fieldEdited = true;
        if (!CanStartReading())
            m_typedDuringReading = true;
        // The report waits while keys come.
        if (m_reportTimer.IsRunning())
            m_reportTimer.StartOnce(kQuietBeforeReportMs);
    });
    m_reportTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ReportRefusals(); });
}

void QelNormTab::StartReadingAt(double micrometer)
{
    if (m_configuration.delayTime > 0)
        StartCountdown(micrometer);
    else
        StartImmediateReading(m_configuration.playSound, micrometer);
}

void QelNormTab::StartCountdown(double micrometer)
{
    // The point goes where the field stood now, whatever is typed or loaded meanwhile.
    m_countdownMicrometer = micrometer;
    m_countdownFieldText = m_micrometerCtrl->GetValue();
    m_typedDuringReading = false;
    m_timerDialog =
        new TimerDialog(this, m_configuration.delayTime, m_configuration.onlineAverageTime * 1000, m_chamber);
    // Keys typed into the countdown are values for the queue: they go to the field.
    m_timerDialog->SetKeyTarget(m_micrometerCtrl);
    // Not stored: the connection ends with the dialog, or with this page through its trackable base.
    m_timerDialog->m_signal.connect(boost::bind(&QelNormTab::OnAddReadingTimerUpdate, this, boost::placeholders::_1));
    m_timerDialog->Show(true);
}

bool QelNormTab::ReadingInFlight() const
{
    // The in-flight handle is cleared by the reading's completion; a task that failed before it
    // could post one will never complete, so it no longer blocks.
    return m_timerDialog || (m_readingTask.IsValid() && m_readingTask.GetState() != dc::async::TaskState::Failed);
}

size_t QelNormTab::StretchesToCome() const
{
    const size_t pending = m_queuedMicrometers.size() + (ReadingInFlight() ? 1 : 0);
    // Without a zero point, the first value under way becomes it.
    const size_t zeroPoint = !IsZeroPointSet() && pending > 0 ? 1 : 0;
    return m_calculation->m_Readings.size() + pending - zeroPoint;
}

bool QelNormTab::FieldHasNewValue() const
{
    return m_fieldEdited || m_micrometerCtrl->GetValue() != m_fieldAtEntry;
}

void QelNormTab::KeepValueToEnterAgain(const wxString& fieldText)
{
    if (m_micrometerCtrl->GetValue() == fieldText)
        m_fieldEdited = true;
}

void QelNormTab::MarkFieldEntered()
{
    m_fieldAtEntry = m_micrometerCtrl->GetValue();
    m_fieldEdited = false;
}

void QelNormTab::OnReadingEnded()
{
    if (ReadingInFlight())
        return; // the countdown's force is being read at once
    if (!m_queuedMicrometers.empty())
    {
        // Not from within the main thread's queue of posted work, which may not start a pool task,
        // nor from within the countdown's own signal. The page counts as busy meanwhile.
        CallAfter([this, generation = m_readingGeneration] {
            if (generation != m_readingGeneration || ReadingInFlight() || m_queuedMicrometers.empty())
                return;
            const double next = m_queuedMicrometers.front();
            m_queuedMicrometers.pop_front();
            StartReadingAt(next);
        });
        return;
    }
    GiveFocusBackToField();
    if (m_refusedOutOfBounds || m_refusedPastLimit)
        m_reportTimer.StartOnce(kQuietBeforeReportMs);
}

void QelNormTab::ReportRefusals()
{
    if (!CanStartReading() || !(m_refusedOutOfBounds || m_refusedPastLimit))
        return; // the end of the queue starts the wait again
    const bool pastLimit = std::exchange(m_refusedPastLimit, false);
    const bool outOfBounds = std::exchange(m_refusedOutOfBounds, false);
    const wxString refused = std::exchange(m_firstRefusedText, wxString());
    // The refused value comes back into the field to be corrected, unless the user has gone on
    // typing there.
    if (!FieldHasNewValue())
    {
        m_micrometerCtrl->ChangeValue(refused);
        m_micrometerCtrl->SelectAll();
        m_fieldEdited = true;
    }
    if (pastLimit)
        wxMessageBox(ReadingLimitMessage(), wxGetTranslation("Normalization unsuccessful"), wxICON_ERROR, this);
    if (outOfBounds)
        wxMessageBox("Reading is out of bounds", wxMessageBoxCaptionStr, wxOK | wxCENTRE, this);
}

void QelNormTab::OnAddReadingTimerUpdate(int code)
{
    if (code != kCountdownStarted && code != kCountdownComplete && code != kCountdownCancelled &&
        code != kReadForceNow)
        return; // a tick

    const bool enable = code != kCountdownStarted;
    EnableReadingControls(enable);
    if (code == kCountdownStarted)
        ShowPointRow(true);

    if (code == kCountdownComplete || code == kReadForceNow)
    {
        const bool sound = code != kReadForceNow;
        if (m_timerDialog && m_timerDialog->HasSamples())
        {
            // A hand entry meanwhile has emptied the field: the point keeps the countdown's own. The
            // field, disabled, changed only by keys typed into the countdown.
            AddMeasuredKeepingTyped(sound, m_timerDialog->GetAverage(), m_countdownMicrometer,
                                    m_micrometerCtrl->GetValue());
        }
        else
        {
            StartImmediateReading(sound, m_countdownMicrometer);
        }
    }
    else if (code == kCountdownCancelled)
    {
        ClearPendingRow();
        KeepValueToEnterAgain(m_countdownFieldText);
    }

    if (code != kCountdownStarted)
    {
        if (m_timerDialog)
            m_timerDialog->Destroy(); // deferred: the dialog is still inside its own handler
        m_timerDialog = nullptr;
    }
    m_settingsPanel->EnableControls(enable);
    if (code != kCountdownStarted)
        OnReadingEnded();
}

void QelNormTab::GiveFocusBackToField()
{
    if (!m_fieldHadFocus)
        return;
    m_fieldHadFocus = false;
    // Once the countdown has gone: it hides only after its slot has returned.
    CallAfter([this] {
        wxWindow* focus = wxWindow::FindFocus();
        // Taken again, the field would select its text, and the next key would replace what the
        // user typed meanwhile. A user who went on to another control of the main window keeps it.
        if (focus == m_micrometerCtrl || (focus && wxGetTopLevelParent(focus) == wxGetTopLevelParent(this)))
            return;
        // Typing must not go into the field of a page no longer in front.
        if (m_micrometerCtrl->IsEnabled() && m_micrometerCtrl->IsShownOnScreen())
            m_micrometerCtrl->SetFocus();
    });
}

void QelNormTab::EnableReadingControls(bool enable)
{
    for (int id = kFirstPageControl; id <= kLastPageControl; ++id)
    {
        if (wxWindow* window = FindWindow(id))
            window->Enable(enable);
    }
}

void QelNormTab::AbandonReading()
{
    // A completion still on its way belongs to the data being replaced.
    ++m_readingGeneration;
    m_readingTask = dc::async::TaskHandle();
    m_fieldHadFocus = false;
    // The values waiting, and the refusals among them, belong to those data too.
    m_queuedMicrometers.clear();
    m_refusedOutOfBounds = m_refusedPastLimit = false;
    m_firstRefusedText.clear();
    m_reportTimer.Stop();
    m_fieldEdited = true;
    if (m_timerDialog)
    {
        m_timerDialog->Abandon();
        m_timerDialog->Destroy();
        m_timerDialog = nullptr;
        EnableReadingControls(true);
        m_settingsPanel->EnableControls(true);
    }
}

void QelNormTab::StartImmediateReading(bool sound, double micrometer)
{
    const std::weak_ptr<char> alive = m_alive;
    QelNormTab* const page = this;
    const int chamber = m_chamber;
    const unsigned generation = m_readingGeneration;
    // A copy of its own for the pool thread.
    const std::wstring fieldText = m_micrometerCtrl->GetValue().ToStdWstring();
    m_typedDuringReading = false;

    m_readingTask = dc::async::Run(
        [alive, page, chamber, sound, micrometer, generation, fieldText] {
            auto pending = std::make_shared<PendingForce>();
            auto subscriber = std::make_shared<Qel::PublishSubscribe::FunctionSubscriber<DeviceUpdate>>(
                [pending, chamber](const DeviceUpdate& update) {
                    // An instrument without the chamber's channel has no force for it.
                    std::array<float, DeviceStatus::MaxSamples> samples;
                    if (update.type != DeviceUpdateType::Forces || !update.status.ChamberForces(chamber, samples))
                        return;
                    pending->Offer(samples[kImmediateSample]);
                });
            Device::Instance()->GetPublisher().Subscribe(subscriber);

            float force = 0.0f;
            const bool arrived = pending->Wait(ImmediateReadingTimeoutMs, force);
            dc::async::RunOnMainThread([alive, page, arrived, force, sound, micrometer, generation, fieldText] {
                if (alive.expired())
                    return; // the page was closed while the instrument was asked
                if (generation != page->m_readingGeneration)
                    return; // the page was cleared or loaded meanwhile
                page->CompleteImmediateReading(arrived, force, sound, micrometer, fieldText);
            });
            subscriber.reset(); // unsubscribes: the publisher holds it weakly
        },
        {});
}

void QelNormTab::CompleteImmediateReading(bool arrived, float force, bool sound, double micrometer,
                                          const wxString& fieldText)
{
    m_readingTask = dc::async::TaskHandle();
    // A garbled reply can decode to NaN or infinity: no force either, so no point.
    if (!arrived || !std::isfinite(force))
    {
        ClearPendingRow(); // the instrument said nothing usable: quietly no point
        KeepValueToEnterAgain(fieldText);
    }
    else
        AddMeasuredKeepingTyped(sound, force, micrometer, fieldText);
    OnReadingEnded();
}

void QelNormTab::AddMeasuredKeepingTyped(bool sound, float force, double micrometer, const wxString& fieldText)
{
    m_micrometer = micrometer;
    // The field stays open while the instrument is asked: a value typed meanwhile is the user's
    // next one, not to be replaced by the field's next value, also when it is the same number
    // typed again over the selected one.
    const wxString typed = m_micrometerCtrl->GetValue();
    const long insertionPoint = m_micrometerCtrl->GetInsertionPoint();
    long from = 0, to = 0;
    m_micrometerCtrl->GetSelection(&from, &to);
    const bool edited = m_fieldEdited;
    const wxString entered = m_fieldAtEntry;
    AddMeasuredReading(sound, force);
    if (m_typedDuringReading || typed != fieldText)
    {
        m_micrometerCtrl->ChangeValue(typed);
        if (from < to)
            m_micrometerCtrl->SetSelection(from, to);
        else
            m_micrometerCtrl->SetInsertionPoint(insertionPoint);
        m_fieldEdited = edited;
        m_fieldAtEntry = entered;
    }
}

void QelNormTab::AddMeasuredReading(bool sound, float force)
{
    double value = force;
    if (const ReadingsTestFile::Pair* pair = m_readingsTest.Current())
        value = pair->second;

    if (IsZeroPointSet())
    {
        m_calculation->AddReading(m_micrometer, value);
        SetModified(true);
    }
    else
    {
        SetInitialReading(m_micrometer, value);
    }

    const ReadingsTestFile::Pair* next = m_readingsTest.Next();
    m_micrometer = next ? next->first : 0.0;
    ShowMicrometer();
    RefreshGrid();
    ShowPointRow(false);

    if (sound && m_configuration.playSound)
        PlaySoundFile(wxString(m_configuration.soundFileName));
}

void QelNormTab::PlaySoundFile(const wxString& fileName)
{
    if (!fileName.empty())
        PlaySoundFileAsync(fileName);
}

void QelNormTab::ShowMicrometer()
{
    m_writingField = true;
    m_micrometerCtrl->GetValidator()->TransferToWindow();
    m_writingField = false;
    // The next prepared micrometer is a value to enter; an emptied field is not.
    MarkFieldEntered();
    m_fieldEdited = !m_micrometerCtrl->IsEmpty();
}

void QelNormTab::AddManualReading()
{
    // Refused before anything is typed; a reading under way has taken its stretch already.
    if (RefuseReadingPastLimit())
        return;
    // The force is taken in the unit the dialog shows, also when an instrument or the Force unit
    // menu switches the chamber's unit while it is open.
    const bool milliNewton = m_configuration.IsForceInMilliNewton();
    ChangeReading dialog(this, milliNewton);
    dialog.micrometer = m_micrometer;
    dialog.SetTitle(IsZeroPointSet() ? "Add reading" : "Add initial reading");
    if (dialog.ShowModal() != wxID_OK)
        return;

    const double force = InMilliNewton(dialog.force, milliNewton);
    if (IsZeroPointSet())
        AddReading(dialog.micrometer, force);
    else
        SetInitialReading(dialog.micrometer, force);

    m_micrometer = 0.0;
    ShowMicrometer();
}

bool QelNormTab::RefuseReadingPastLimit()
{
    if (StretchesToCome() < static_cast<size_t>(MaxReadings))
        return false;
    wxMessageBox(ReadingLimitMessage(), wxGetTranslation("Normalization unsuccessful"), wxICON_ERROR, this);
    return true;
}

void QelNormTab::AddReading(double micrometer, double force)
{
    wxASSERT(m_calculation != nullptr);
    m_calculation->AddReading(micrometer, force);
    SetModified(true);
    RefreshGrid();
    ShowPointRow(false);
}

void QelNormTab::SetInitialReading(double micrometer, double force)
{
    m_calculation->SetInitialX0(micrometer, force);
    WriteZeroPointRow(micrometer, force, m_calculation->m_IC0);
    SetModified(true);
    ShowPointRow(false);
}

void QelNormTab::ClearPendingRow()
{
    ClearRow(static_cast<int>(m_calculation->m_Readings.size()) + 1);
    RefreshGrid();
}

void QelNormTab::FillPointMenu(wxMenu& menu) const
{
    const wxArrayInt rows = m_grid->GetSelectedRows();
    if (rows.empty())
        return;
    const int row = rows[0];
    const int readings = static_cast<int>(m_calculation->m_Readings.size());
    if (row == 0 || row <= readings)
        menu.Append(ID_CHANGE_POINT, "Change point", "Change micrometer and force values for point");
    if (row >= 1 && row <= readings)
        menu.Append(ID_DELETE_POINT, "&Delete point", "Delete point");
}

void QelNormTab::OnGridCellRightClick(wxGridEvent& event)
{
    if (!IsZeroPointSet())
        return;
    // The menu acts on the selected row: the row under the pointer becomes the selection, so
    // that what is changed or deleted is the row the user clicked and now sees highlighted.
    const int row = event.GetRow();
    if (row >= 0 && row < m_grid->GetNumberRows())
    {
        m_grid->SetGridCursor(row, event.GetCol());
        m_grid->SelectRow(row);
    }
    ShowPointMenu(wxDefaultPosition);
}

void QelNormTab::OnGridKey(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    const bool menuKey = key == WXK_MENU || key == WXK_WINDOWS_MENU ||
                         (key == WXK_F10 && event.GetModifiers() == wxMOD_SHIFT);
    if (!menuKey)
    {
        event.Skip();
        return;
    }
    if (!IsZeroPointSet())
        return;
    // The row the keyboard is on becomes the selection, as the clicked row does.
    int row = m_grid->GetGridCursorRow();
    if (row < 0 || row >= m_grid->GetNumberRows())
    {
        const wxArrayInt rows = m_grid->GetSelectedRows();
        row = rows.empty() ? -1 : rows[0];
    }
    if (row < 0)
        return;
    m_grid->SelectRow(row);
    m_grid->MakeCellVisible(row, std::max(m_grid->GetGridCursorCol(), 0));
    // Under the row's first cell in sight, where the user looks.
    const int column = std::max(m_grid->GetFirstFullyVisibleColumn(), 0);
    const wxRect cell = m_grid->CellToRect(row, column);
    const wxPoint inGrid = m_grid->CalcScrolledPosition(cell.GetBottomLeft());
    ShowPointMenu(ScreenToClient(m_grid->GetGridWindow()->ClientToScreen(inGrid)));
}

void QelNormTab::ShowPointMenu(const wxPoint& position)
{
    wxMenu menu;
    FillPointMenu(menu);
    PopupMenu(&menu, position);
}

void QelNormTab::OnMenuChangePoint(wxCommandEvent&)
{
    const wxArrayInt rows = m_grid->GetSelectedRows();
    if (rows.empty())
        return;
    const int i = rows[0];
    wxASSERT(i >= 0);
    const Calculation& c = *m_calculation;
    if (i < 0 || i > static_cast<int>(c.m_Readings.size()))
        return;

    // As for a hand entry: the unit the dialog shows, whatever the chamber switches to meanwhile.
    const bool milliNewton = m_configuration.IsForceInMilliNewton();
    ChangeReading dialog(this, milliNewton);
    const double force = i == 0 ? c.m_F0 : c.m_Readings[i - 1].force;
    dialog.micrometer = i == 0 ? c.m_X0 : c.m_Readings[i - 1].micrometer;
    dialog.force = ShownForce(force);
    const double shownForce = dialog.force;
    if (dialog.ShowModal() != wxID_OK)
        return;

    // A force left as it was keeps its mN value: g and back would not give the same bits.
    const double stored = dialog.force == shownForce ? force : InMilliNewton(dialog.force, milliNewton);
    SetModified(true);
    m_calculation->ChangeReading(i, dialog.micrometer, stored);
    RefreshGrid();
}

void QelNormTab::OnMenuDeletePoint(wxCommandEvent&)
{
    const wxArrayInt rows = m_grid->GetSelectedRows();
    if (rows.empty())
        return;
    const int row = rows[0];
    if (row > static_cast<int>(m_calculation->m_Readings.size()))
        return; // past the last reading: nothing to delete
    if (row == 0)
    {
        wxMessageBox("Initial reading cannot be removed", wxMessageBoxCaptionStr, wxOK | wxCENTRE, this);
        return;
    }
    // Return must not throw a reading away: only Yes deletes.
    if (wxMessageBox("Delete reading ?", wxString::Format("Chamber %d", m_chamber), wxYES_NO | wxNO_DEFAULT, this) !=
        wxYES)
        return;
    m_calculation->DeleteReading(row - 1);
    RefreshGrid();
    m_grid->ClearSelection();
    SetModified(true);
}
