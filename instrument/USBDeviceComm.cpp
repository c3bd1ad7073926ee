#include "instrument/USBDeviceComm.h"

#include <hidapi.h>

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
    return hid_read_timeout(m_handle, buffer, static_cast<size_t>(length), timeoutMs);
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
