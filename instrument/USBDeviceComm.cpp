#include "instrument/USBDeviceComm.h"

#include <hidapi.h>

#include <algorithm>

namespace Qel
{
namespace USB
{

USBDeviceComm::USBDeviceComm() : m_handle(nullptr)
{
    hid_init();
}

USBDeviceComm::~USBDeviceComm()
{
    Close();
    hid_exit();
}

int USBDeviceComm::Enumerate(uint16_t vendorId, uint16_t productId, std::vector<std::string>& paths)
{
    hid_device_info* devices = hid_enumerate(vendorId, productId);
    for (const hid_device_info* device = devices; device; device = device->next)
    {
        if (device->path)
            paths.emplace_back(device->path);
    }
    hid_free_enumeration(devices);
    return static_cast<int>(paths.size());
}

void USBDeviceComm::SetPath(const std::string& path)
{
    Close();
    m_path = path;
}

bool USBDeviceComm::Open()
{
    // Opening again would leak the handle already held.
    Close();
    m_handle = hid_open_path(m_path.c_str());
    return m_handle != nullptr;
}

bool USBDeviceComm::Close()
{
    if (m_handle)
    {
        hid_close(m_handle);
        m_handle = nullptr;
    }
    return true;
}

bool USBDeviceComm::IsOpen() const
{
    return m_handle != nullptr;
}

int USBDeviceComm::Read(uint8_t* buffer, int length, int timeoutMs)
{
    if (!m_handle || length < 0)
        return -1;
    if (!m_stopEvent || timeoutMs == 0)
        return hid_read_timeout(m_handle, buffer, static_cast<size_t>(length), timeoutMs);

    // hidapi's wait cannot be interrupted: wait in slices that add up to the time-out and look at
    // the event between them. A report that arrives within a slice ends it at once, as it would
    // end one long wait.
    int left = timeoutMs;
    for (;;)
    {
        const int slice = left < 0 ? kReadSliceMs : std::min(left, kReadSliceMs);
        const int result = hid_read_timeout(m_handle, buffer, static_cast<size_t>(length), slice);
        if (result != 0 || m_stopEvent->WaitFor(0))
            return result;
        if (left > 0)
        {
            left -= slice;
            if (left == 0)
                return 0;
        }
    }
}

void USBDeviceComm::SetStopEvent(std::shared_ptr<dc::async::Event> stopEvent)
{
    m_stopEvent = std::move(stopEvent);
}

int USBDeviceComm::Write(const uint8_t* buffer, int length)
{
    if (!m_handle || length < 0)
        return -1;
    int result = 0;
    for (int attempt = 0; attempt < kWriteAttempts; ++attempt)
    {
        result = hid_write(m_handle, buffer, static_cast<size_t>(length));
        if (result != 0)
            break;
    }
    return result;
}

} // namespace USB
} // namespace Qel
