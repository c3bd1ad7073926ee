#pragma once

#include "instrument/ISupportedDevices.h"

#include <cstdint>
#include <string>

// The Quib family's side of the exchanges: 64-byte reports, one or two channels in mN, the
// model told by a code in the model reply.
namespace QuibProtocol
{
constexpr uint16_t kProductId = 0x5E93;
constexpr int kReportLength = 64;
constexpr int kPayloadLength = 61;
constexpr int kExchangeChannels = 2; // the force reply always carries two channels

constexpr uint16_t kVersionCode = 0x6002;
constexpr uint16_t kModelCode = 0x6028;
constexpr int kIdentityTimeoutMs = 1000;
constexpr int kVersionOffset = 3;          // version reply: unsigned 16-bit
constexpr int kFirmwareOffset = 16;        // model reply: unsigned 16-bit, major * 100 + minor
constexpr int kModelCodeOffset = 18;       // model reply: one byte
constexpr uint8_t kModelOneChannel = 0x14; // model 917
constexpr uint8_t kModelTwoChannels = 0x15; // model 918

constexpr uint16_t kForcesCode = 0x6000;
constexpr int kForcesTimeoutMs = 100;
constexpr int kForcesOffset = 3; // two floats in mN, channel 1 first

// What the model reply tells.
struct ModelInfo
{
    int modelNumber = 0;  // 917, 918, or 0 for an unknown code
    int channelCount = 0; // 1, 2, or 0 for an unknown code
    std::string versionText; // firmware version as "major.minor"
};

// Firmware version text: 105 gives "1.5", 987 gives "9.87" (major taken modulo 256).
std::string FirmwareVersionText(uint16_t version);
ModelInfo DecodeModel(const uint8_t* report);
// Force reply: both channels decoded whatever the channel count; channels 3 and 4 cleared.
void DecodeForces(const uint8_t* report, int channelCount, DeviceStatus& status);
} // namespace QuibProtocol

// Quib instruments (product 0x5E93).
class DeviceQuib final : public SupportedDeviceModel
{
public:
    DeviceQuib();

    int GetChannelCount() override { return m_channelCount; }
    int GetStatusParameter() override { return SupportedDevices::kStatusParameter; }
    int GetPollInterval() override { return SupportedDevices::kPollIntervalMs; }
    bool HasContinuousMode() override { return false; }
    // Asks for the version and then the model; either may fail without failing the identity.
    // When neither is answered, one force request decides: the identity fails only when the
    // instrument answers none of the three. The text is not touched.
    bool ReadDeviceInfo(std::string& text) override;
    bool ReadForces(DeviceStatus& status, bool sendRequest) override;

    int GetModelNumber() const { return m_modelNumber; }
    const std::string& GetVersionText() const { return m_versionText; }

private:
    int m_modelNumber = 0;
    std::string m_versionText;
    int m_channelCount = 1; // until an identity tells the model
};
