#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct hid_device_;

namespace Qel
{
namespace USB
{

// One HID connection over hidapi. Each connection initialises hidapi when it is made and ends it
// when it is destroyed. Used by one thread only; takes no lock.
class USBDeviceComm
{
public:
    USBDeviceComm();
    virtual ~USBDeviceComm();
    USBDeviceComm(const USBDeviceComm&) = delete;
    USBDeviceComm& operator=(const USBDeviceComm&) = delete;

    // Appends the hidapi paths of the attached devices with these ids, in enumeration order;
    // returns the size of paths afterwards (the number found, for an empty vector).
    static int Enumerate(uint16_t vendorId, uint16_t productId, std::vector<std::string>& paths);

    // Closes an open connection, then remembers the path for Open.
    void SetPath(const std::string& path);
    // Opens the remembered path; false when hidapi could not open it.
    bool Open();
    // Closes the connection if it is open; always true.
    bool Close();
    bool IsOpen() const;

    // Reads one input report into buffer (at most length bytes), waiting at most timeoutMs:
    // the number of bytes read, 0 when nothing came in time, -1 on an error (unplugged) or
    // when the connection is not open.
    int Read(uint8_t* buffer, int length, int timeoutMs);
    // Writes one output report: the bytes written, 0 when hidapi wrote nothing ten times in a
    // row, or -1 on an error or when the connection is not open.
    int Write(const uint8_t* buffer, int length);

    const std::string& GetPath() const { return m_path; }

    // hid_write is tried this often while it returns 0.
    static constexpr int kWriteAttempts = 10;

private:
    std::string m_path;
    hid_device_* m_handle;
};

} // namespace USB
} // namespace Qel
