#pragma once

#include "PageHost.h"
#include "ReplacingFile.h"
#include "instrument/DeviceUpdate.h"
#include "instrument/PublishSubscribe.h"

#include <boost/signals2/signal.hpp>
#include <wx/event.h>
#include <wx/frame.h>
#include <wx/notebook.h>

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

class QelNormFrame;
class QelNormTab;
class wxPanel;

// An instrument event queued to the main window: a command event (id 0) that holds its own copy
// of the status that caused it, so the event's lifetime is the copy's.
class DeviceStatusEvent : public wxCommandEvent
{
public:
    DeviceStatusEvent(wxEventType type, const DeviceStatus& status) : wxCommandEvent(type, 0), m_status(status) {}

    const DeviceStatus& GetStatus() const { return m_status; }
    wxEvent* Clone() const override { return new DeviceStatusEvent(*this); }

private:
    DeviceStatus m_status;
};

wxDECLARE_EVENT(EVT_DEVICE_CONNECTED, DeviceStatusEvent);
wxDECLARE_EVENT(EVT_DEVICE_DISCONNECTED, DeviceStatusEvent);
wxDECLARE_EVENT(EVT_DEVICE_STATUS, DeviceStatusEvent);

typedef void (wxEvtHandler::*DeviceStatusEventFunction)(DeviceStatusEvent&);
#define DeviceStatusEventHandler(func) wxEVENT_HANDLER_CAST(DeviceStatusEventFunction, func)
#define EVT_DEVICE_STATUS_EVENT(type, func) wx__DECLARE_EVT1(type, wxID_ANY, DeviceStatusEventHandler(func))

// Turns the instrument's updates (published on the polling thread) into events queued to the
// main window; after Detach they are dropped. Does no window work on the publishing thread.
class DeviceUpdateSub final : public Qel::PublishSubscribe::Subscriber<DeviceUpdate>
{
public:
    explicit DeviceUpdateSub(wxEvtHandler* frame) : m_frame(frame) {}

    void Update(const DeviceUpdate& update) override;
    // Afterwards nothing more is queued; waits for a queueing in progress to finish.
    void Detach();

private:
    std::mutex m_mutex; // guards m_frame; held while an event is queued
    wxEvtHandler* m_frame;
};

// Command ids of the main window's menus.
enum QelNormFrameId
{
    ID_NOTEBOOK = 100,
    ID_ADD_MANUAL_READING = 107,
    ID_EXPORT_CSV = 110,
    ID_EXPORT_PDF = 111,
    ID_OPEN = 112,
    ID_SAVE = 114,
    ID_NEW = 115,
    ID_FORCE_UNIT_DEVICE = 121,
    ID_FORCE_UNIT_MN = 122,
    ID_FORCE_UNIT_G = 123,
};

// The main window: menus, the connection in the status bar, the four chamber pages, the data file
// and export commands, and the guard against closing with unsaved data.
class QelNormFrame : public wxFrame, public PageHost
{
public:
    QelNormFrame();
    ~QelNormFrame() override;

    // "Vantrel", or "Vantrel - name" for a data file name.
    void UpdateTitle(const wxString& fileName) override;

    // Fired with the connection state; every page listens.
    boost::signals2::signal<void(bool connected)> m_deviceConnectedSignal;
    // Fired with (chamber 1..4, active) when the selected page changes; every page listens.
    boost::signals2::signal<void(int chamber, bool active)> m_tabSignal;

private:
    void SetApplicationIcon();
    void CreateControls();

    // The page at the index, or null.
    QelNormTab* GetPage(size_t index) const;
    QelNormTab* GetCurrentPage() const;
    // Judges a value typed into a settings field and not yet judged, as leaving the field does,
    // before a command uses the settings or ends the program; false when it was refused.
    bool TakeTypedSettings();
    // Every menu command, by click, key or accelerator, runs only after the typed settings are
    // judged and taken: a refused value stops it before it asks or does anything.
    bool TryBefore(wxEvent& event) override;
    // Whether replacing the pages' data (Open, New, closing) would lose something: unsaved
    // readings, or a reading still under way (a countdown or an immediate reading), which it ends.
    bool AnyPageUnsavedOrReading() const;

    // Asks for the file a command writes, with extension added when the name has none; empty when
    // the command is to end.
    wxString ChooseTargetFile(const wxString& wildcard, const wxString& extension);
    // Writes bytes to target, replacing it only once they are all on the disk; on failure shows a
    // box with failureText (the command's own words), caption and style, and the cause.
    bool WriteReplacing(const wxString& target, const std::string& bytes, const wxString& failureText,
                        const wxString& caption, long style);
    void Export(bool pdf);

    void OnChangedSize(wxSizeEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnUpdateExport(wxUpdateUIEvent& event);
    void OnUpdateForceUnitDevice(wxUpdateUIEvent& event);
    void OnUpdateForceUnitMN(wxUpdateUIEvent& event);
    void OnUpdateForceUnitG(wxUpdateUIEvent& event);
    void OnUpdateNew(wxUpdateUIEvent& event);
    void OnDeviceConnected(DeviceStatusEvent& event);
    void OnDeviceDisconnected(DeviceStatusEvent& event);
    void OnDeviceStatus(DeviceStatusEvent& event);
    void OnNotebookPageChanged(wxNotebookEvent& event);
    void OnNotebookPageChanging(wxNotebookEvent& event);
    void OnExportPDFClicked(wxCommandEvent& event);
    void OnExportToCSVClicked(wxCommandEvent& event);
    void OnAddManualReading(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnClearAllReadings(wxCommandEvent& event);
    void OnLoadFromFile(wxCommandEvent& event);
    void OnForceUnitDevice(wxCommandEvent& event);
    void OnForceUnitMN(wxCommandEvent& event);
    void OnForceUnitG(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnExit(wxCommandEvent& event);

    void SetForceUnitMode(int mode);
    // Tells the user, once for each settings file, that it could not be written.
    void OnSettingsNotSaved(const wxString& path, const ReplaceOutcome& outcome);
    // Tells the user, once for each settings file, that it could not be read.
    void OnSettingsNotRead(const wxString& path, int error);

    bool m_forceInMilliNewton = true;
    std::set<wxString> m_settingsNotSaved; // the settings files the user was told of
    std::set<wxString> m_settingsNotRead;  // the same for files that could not be read
    std::shared_ptr<DeviceUpdateSub> m_deviceUpdateSub;
    wxPanel* m_panel = nullptr;
    wxNotebook* m_notebook = nullptr;

    wxDECLARE_EVENT_TABLE();
};
