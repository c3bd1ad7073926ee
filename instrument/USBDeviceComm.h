#pragma once

#include "instrument/Async.h"

#include <cstdint>
#include <memory>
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

    // Reads one input report into buffer (at most length bytes), waiting at most timeoutMs
    // (negative: no limit): the number of bytes read, 0 when nothing came in time or the stop
    // event is set, -1 on an error (unplugged) or when the connection is not open.
    int Read(uint8_t* buffer, int length, int timeoutMs);
    // From now on a read that has to wait looks at the event every kReadSliceMs and ends as a
    // time-out once it is set, so that a silent instrument cannot hold up the end of the program.
    // Without an event a read is one wait of hidapi's.
    void SetStopEvent(std::shared_ptr<dc::async::Event> stopEvent);
    // Writes one output report: the bytes written, 0 when hidapi wrote nothing ten times in a
    // row, or -1 on an error or when the connection is not open.
    int Write(const uint8_t* buffer, int length);

    const std::string& GetPath() const { return m_path; }

    // hid_write is tried this often while it returns 0.
    static constexpr int kWriteAttempts = 10;
    // Longest wait of hidapi's within a read that a stop event can end.
    static constexpr int kReadSliceMs = 20;

private:
    std::string m_path;
    hid_device_* m_handle;
    std::shared_ptr<dc::async::Event> m_stopEvent;
};

} // namespace USB
} // namespace Qel
