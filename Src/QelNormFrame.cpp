#include "QelNormFrame.h"

#include "instrument/Device.h"

wxDEFINE_EVENT(EVT_DEVICE_CONNECTED, wxCommandEvent);
wxDEFINE_EVENT(EVT_DEVICE_DISCONNECTED, wxCommandEvent);
wxDEFINE_EVENT(EVT_DEVICE_STATUS, wxCommandEvent);

namespace
{
// The status an instrument event carries.
class DeviceStatusData : public wxClientData
{
public:
    explicit DeviceStatusData(const DeviceStatus& status) : m_status(status) {}
    const DeviceStatus& Status() const { return m_status; }

private:
    DeviceStatus m_status;
};
} // namespace

void DeviceUpdateSub::Update(const DeviceUpdate& update)
{
    wxEventType type;
    switch (update.type)
    {
    case DeviceUpdateType::Connected:
        type = EVT_DEVICE_CONNECTED;
        break;
    case DeviceUpdateType::Disconnected:
        type = EVT_DEVICE_DISCONNECTED;
        break;
    case DeviceUpdateType::Forces:
        type = EVT_DEVICE_STATUS;
        break;
    default:
        return;
    }
    auto* event = new wxCommandEvent(type, 0);
    event->SetClientObject(new DeviceStatusData(update.status));
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_frame)
        wxQueueEvent(m_frame, event);
    else
        delete event;
}

void DeviceUpdateSub::Detach()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_frame = nullptr;
}

wxBEGIN_EVENT_TABLE(QelNormFrame, wxFrame)
    EVT_COMMAND(wxID_ANY, EVT_DEVICE_CONNECTED, QelNormFrame::OnDeviceConnected)
    EVT_COMMAND(wxID_ANY, EVT_DEVICE_DISCONNECTED, QelNormFrame::OnDeviceDisconnected)
    EVT_COMMAND(wxID_ANY, EVT_DEVICE_STATUS, QelNormFrame::OnDeviceStatus)
wxEND_EVENT_TABLE()

QelNormFrame::QelNormFrame() : wxFrame(nullptr, wxID_ANY, "Vantrel", wxDefaultPosition, wxSize(1000, 700))
{
    CreateStatusBar(1);
    m_deviceUpdateSub = std::make_shared<DeviceUpdateSub>(this);
    Device::Instance()->GetPublisher().Subscribe(m_deviceUpdateSub);
}

QelNormFrame::~QelNormFrame()
{
    m_deviceUpdateSub->Detach();
    m_deviceUpdateSub.reset();
}

void QelNormFrame::UpdateTitle(const std::wstring& fileName)
{
    SetTitle(fileName.empty() ? wxString("Vantrel") : wxString::Format("%s - %s", "Vantrel", wxString(fileName)));
}

void QelNormFrame::OnDeviceConnected(wxCommandEvent& event)
{
    SetStatusText("Device is connected", 0);
    m_deviceConnectedSignal(true);
    event.Skip();
}

void QelNormFrame::OnDeviceDisconnected(wxCommandEvent& event)
{
    SetStatusText("", 0);
    m_deviceConnectedSignal(false);
    event.Skip();
}

void QelNormFrame::OnDeviceStatus(wxCommandEvent& event)
{
    // The chamber pages follow the instrument's channels and unit once they exist.
    const auto* data = static_cast<const DeviceStatusData*>(event.GetClientObject());
    if (data)
        m_forceInMilliNewton = data->Status().reportsMilliNewton != 0;
}
