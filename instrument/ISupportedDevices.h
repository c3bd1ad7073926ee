#pragma once

#include "ForceUnits.h"
#include "instrument/DeviceUpdate.h"
#include "instrument/USBDeviceComm.h"

#include <cstdint>
#include <memory>
#include <string>

// One supported instrument family: finds its instrument among the attached HID devices, opens
// it, identifies it once after opening and answers each force request of the polling loop.
// Models are used by the polling thread only. They are owned through shared pointers made with
// make_shared of the concrete class, so the destructor need not be virtual.
class ISupportedDevices
{
public:
    // Looks for an attached instrument of the family and remembers the first one found.
    virtual bool Find() = 0;
    virtual bool IsOpen() = 0;
    // 1 when the remembered instrument was opened, 0 when not.
    virtual int Open() = 0;
    // Always 1.
    virtual int Close() = 0;
    virtual int ReservedA() = 0;
    virtual int GetChannelCount() = 0;
    // Stored into DeviceStatus::statusParameter before each force read.
    virtual int GetStatusParameter() = 0;
    // Milliseconds between two force reads.
    virtual int GetPollInterval() = 0;
    virtual bool HasContinuousMode() = 0;
    virtual int ReservedB() = 0;
    virtual int ReservedC() = 0;
    // The identity exchange, once after each successful Open; text may receive the instrument's
    // identity text.
    virtual bool ReadDeviceInfo(std::string& text) = 0;
    // True when the instrument reports forces in mN, false for grams.
    virtual bool ReportsMilliNewton() = 0;
    virtual bool IsContinuousMode() = 0;
    // One force exchange. Fills status only on success; on failure leaves it as prepared.
    virtual bool ReadForces(DeviceStatus& status, bool sendRequest) = 0;

protected:
    ISupportedDevices() = default;
    ~ISupportedDevices() = default;
};

// What the three families share: the HID connection to the instrument found by product id, the
// identity results every family keeps, and the operations that answer alike.
class SupportedDeviceModel : public ISupportedDevices
{
public:
    bool Find() override;
    bool IsOpen() override;
    int Open() override;
    int Close() override;
    int ReservedA() override { return 0; }
    int GetStatusParameter() override;
    int GetPollInterval() override;
    int ReservedB() override { return 0; }
    int ReservedC() override { return 0; }
    bool ReportsMilliNewton() override { return m_forcesInMilliNewton; }
    bool IsContinuousMode() override { return m_continuous; }

    uint16_t GetVersion() const { return m_version; }
    // Every exchange's wait ends early once the event is set (see USBDeviceComm::SetStopEvent).
    void SetStopEvent(std::shared_ptr<dc::async::Event> stopEvent) { m_connection.SetStopEvent(std::move(stopEvent)); }

protected:
    explicit SupportedDeviceModel(uint16_t productId) : m_productId(productId) {}
    ~SupportedDeviceModel() = default;

    const uint16_t m_productId;
    uint16_t m_version = 0;            // set by the identity
    bool m_forcesInMilliNewton = true; // the unit the instrument reports
    bool m_continuous = false;
    Qel::USB::USBDeviceComm m_connection;
};

// What the three families have in common.
namespace SupportedDevices
{
// USB vendor id of every supported instrument.
constexpr uint16_t kVendorId = 0x0483;
constexpr int kStatusParameter = 1000;
constexpr int kPollIntervalMs = 50;

// Unit conversions, formed in double precision and stored as float.
float ToGrams(float milliNewton);
float ToMilliNewtons(float grams);

// Writes one force into all five sample slots of a channel, in mN and in g.
void SetChannelForce(DeviceStatus& status, int channel, float milliNewton);

// Enumerates the family's product id; when anything is attached, remembers the first path
// (which closes an open connection) and returns true. Otherwise the path stays as it was.
bool FindFirst(Qel::USB::USBDeviceComm& connection, uint16_t productId);

// Builds the request (report id, command code, zero payload) in the 64-byte buffer and writes
// reportLength bytes of it; true when exactly that many were written.
bool SendRequest(Qel::USB::USBDeviceComm& connection, uint8_t* buffer, uint16_t code, int reportLength);

// Reads one reply into buffer; true when exactly reportLength bytes came with this code.
bool ReadReply(Qel::USB::USBDeviceComm& connection, uint8_t* buffer, uint16_t code, int reportLength,
               int timeoutMs);

// A signed 16-bit field, read as unsigned off the wire.
inline int16_t AsSigned(uint16_t value)
{
    return static_cast<int16_t>(value);
}
} // namespace SupportedDevices
