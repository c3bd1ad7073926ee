#pragma once

#include "instrument/DeviceUpdate.h"
#include "instrument/PublishSubscribe.h"

#include <boost/signals2/signal.hpp>
#include <wx/event.h>
#include <wx/frame.h>

#include <memory>
#include <mutex>

class QelNormFrame;

// Instrument updates, each carrying its own copy of the instrument's status.
wxDECLARE_EVENT(EVT_DEVICE_CONNECTED, wxCommandEvent);
wxDECLARE_EVENT(EVT_DEVICE_DISCONNECTED, wxCommandEvent);
wxDECLARE_EVENT(EVT_DEVICE_STATUS, wxCommandEvent);

// Turns the instrument's updates (published on the polling thread) into events queued to the
// main window; after Detach they are dropped.
class DeviceUpdateSub final : public Qel::PublishSubscribe::Subscriber<DeviceUpdate>
{
public:
    explicit DeviceUpdateSub(QelNormFrame* frame) : m_frame(frame) {}

    void Update(const DeviceUpdate& update) override;
    void Detach();

private:
    std::mutex m_mutex;
    QelNormFrame* m_frame;
};

// The main window: shows whether an instrument is connected.
class QelNormFrame : public wxFrame
{
public:
    QelNormFrame();
    ~QelNormFrame() override;

    // "Vantrel", or "Vantrel - name" for a data file.
    void UpdateTitle(const std::wstring& fileName);

    // Fired with the connection state.
    boost::signals2::signal<void(bool connected)> m_deviceConnectedSignal;

private:
    void OnDeviceConnected(wxCommandEvent& event);
    void OnDeviceDisconnected(wxCommandEvent& event);
    void OnDeviceStatus(wxCommandEvent& event);

    bool m_forceInMilliNewton = true;
    std::shared_ptr<DeviceUpdateSub> m_deviceUpdateSub;

    wxDECLARE_EVENT_TABLE();
};
