#pragma once

#include "instrument/ISupportedDevices.h"
#include "instrument/USBDeviceComm.h"

#include <cstdint>
#include <string>

// The Zelk family's side of the exchanges: 19-byte reports, four channels in mN.
namespace ZelkProtocol
{
constexpr uint16_t kProductId = 0x5E91;
constexpr int kReportLength = 19;
constexpr int kPayloadLength = 16;
constexpr int kChannelCount = 4;

constexpr uint16_t kIdentityCode = 0x7002;
constexpr int kIdentityTimeoutMs = 1000;
constexpr int kVersionOffset = 3; // unsigned 16-bit
constexpr int kTextOffset = 10;   // eight characters, zero bytes included; 5-9 and 18 unused
constexpr int kTextLength = 8;

constexpr uint16_t kForcesCode = 0x7000;
constexpr int kForcesTimeoutMs = 100;
constexpr int kForcesOffset = 3; // four floats in mN, channel 1 first

// Identity reply: the version, and the eight characters as they are (text is resized to 8).
void DecodeIdentity(const uint8_t* report, uint16_t& version, std::string& text);
// Force reply: one sample per channel, copied into all five slots.
void DecodeForces(const uint8_t* report, DeviceStatus& status);
} // namespace ZelkProtocol

// Zelk instruments (product 0x5E91).
class DeviceZelk final : public ISupportedDevices
{
public:
    DeviceZelk();

    bool Find() override;
    bool IsOpen() override;
    int Open() override;
    int Close() override;
    int ReservedA() override { return 0; }
    int GetChannelCount() override { return ZelkProtocol::kChannelCount; }
    int GetStatusParameter() override { return SupportedDevices::kStatusParameter; }
    int GetPollInterval() override { return SupportedDevices::kPollIntervalMs; }
    bool HasContinuousMode() override { return true; }
    int ReservedB() override { return 0; }
    int ReservedC() override { return 0; }
    bool ReadDeviceInfo(std::string& text) override;
    bool ReportsMilliNewton() override { return m_forcesInMilliNewton; }
    bool IsContinuousMode() override { return m_continuous; }
    bool ReadForces(DeviceStatus& status, bool sendRequest) override;

    uint16_t GetVersion() const { return m_version; }

private:
    uint16_t m_version;
    bool m_forcesInMilliNewton;
    bool m_continuous;
    Qel::USB::USBDeviceComm m_connection;
};
