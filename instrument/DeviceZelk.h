#pragma once

#include "instrument/ISupportedDevices.h"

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
class DeviceZelk final : public SupportedDeviceModel
{
public:
    DeviceZelk();

    int GetChannelCount() override { return ZelkProtocol::kChannelCount; }
    bool HasContinuousMode() override { return true; }
    bool ReadDeviceInfo(std::string& text) override;
    bool ReadForces(DeviceStatus& status, bool sendRequest) override;
};
