#pragma once

#include "instrument/ISupportedDevices.h"

#include <cstdint>
#include <string>

// The Vorn family's side of the exchanges: 64-byte reports, four channels of five samples each,
// in mN or in grams as the identity reply says.
namespace VornProtocol
{
constexpr uint16_t kProductId = 0x5E92;
constexpr int kReportLength = 64;
constexpr int kChannelCount = 4;
constexpr int kSamplesPerChannel = 5;

constexpr uint16_t kIdentityCode = 0x7002;
constexpr int kIdentityTimeoutMs = 1000;
constexpr int kVersionOffset = 3; // unsigned 16-bit
constexpr int kTextOffset = 10;   // eight characters, zero bytes included
constexpr int kTextLength = 8;
constexpr int kUnitOffset = 18;      // 1: forces in mN; anything else: grams
constexpr uint8_t kUnitMilliNewton = 1;

constexpr uint16_t kForcesCode = 0x7000;
constexpr int kForcesTimeoutMs = 100;
constexpr int kForceReads = 10;       // reads per force exchange; the last good reply stands
constexpr int kAuxiliaryOffset = 3;   // signed 16-bit
constexpr int kChannelsOffset = 5;    // per channel: float base, four signed 16-bit deltas
constexpr int kChannelLength = 12;
constexpr int kTrailingOffset = 53;   // float; bytes 57-63 unused
// A force reply shorter than this would leave fields undecoded; it is not taken.
constexpr int kForceReplyMinimum = kTrailingOffset + 4;

// Identity reply: version, the eight characters as they are (text resized to 8), and whether
// forces come in mN.
void DecodeIdentity(const uint8_t* report, uint16_t& version, std::string& text, bool& forcesInMilliNewton);
// Force reply: samples base, base + d1 .. base + d4 per channel, in the unit the identity gave.
// Leaves reportsMilliNewton as it is.
void DecodeForces(const uint8_t* report, bool forcesInMilliNewton, DeviceStatus& status);
} // namespace VornProtocol

// Vorn instruments (product 0x5E92).
class DeviceVorn final : public SupportedDeviceModel
{
public:
    DeviceVorn();

    // Also forgets that a force request was sent.
    int Close() override;
    int GetChannelCount() override { return VornProtocol::kChannelCount; }
    bool HasContinuousMode() override { return false; }
    bool ReadDeviceInfo(std::string& text) override;
    // Writes the request (when asked to, or when none was sent since Close), then reads exactly
    // ten times; true when at least one read was a good reply. Up to about a second when the
    // instrument is silent.
    bool ReadForces(DeviceStatus& status, bool sendRequest) override;

private:
    bool m_requestSent = false;
};
