/*
 * Decodes the Quib family's 64-byte replies and runs its identity and force exchanges through the
 * shared request and reply helpers. The identity asks for the version and then the model. The
 * model reply sets the model number, the version text and the channel count. ReadForces then
 * stamps that channel count onto every force status it fills. The force reply always carries two
 * floats, and channels beyond them are zeroed.
 */
#include "instrument/DeviceQuib.h"

#include "instrument/USBPacket.h"

std::string QuibProtocol::FirmwareVersionText(uint16_t version)
{
    // The major part wraps at 256: 25612 gives 256 % 256 = 0 and minor 12, so "0.12".
    const unsigned major = (version / 100u) % 256u;
    const unsigned minor = version % 100u;
    return std::to_string(major) + "." + std::to_string(minor);
}

QuibProtocol::ModelInfo QuibProtocol::DecodeModel(const uint8_t* report)
{
    ModelInfo info;
    uint16_t firmware = 0;
    uint8_t code = 0;
    // The code byte is read in the same chain, right after the firmware field.
    USBPacket(const_cast<uint8_t*>(report)).MoveTo(kFirmwareOffset).ReadU16(firmware).ReadU8(code);
    info.versionText = FirmwareVersionText(firmware);
    // Any other code leaves modelNumber and channelCount at 0, while versionText is still filled.
    if (code == kModelOneChannel)
    {
        info.modelNumber = 917;
        info.channelCount = 1;
    }
    else if (code == kModelTwoChannels)
    {
        info.modelNumber = 918;
        info.channelCount = 2;
    }
    return info;
}

void QuibProtocol::DecodeForces(const uint8_t* report, int channelCount, DeviceStatus& status)
{
    USBPacket packet(const_cast<uint8_t*>(report));
    packet.MoveTo(kForcesOffset);
    // This is 1 before any identity, the model's 1 or 2 after it, or 0 after an unknown model
    // code.
    status.channelCount = static_cast<uint32_t>(channelCount);
    status.samplesPerChannel = 1;
    status.extraValue = 0.0f;
    status.trailingValue = 0.0f;
    status.reportsMilliNewton = 1;
    for (int channel = 0; channel < static_cast<int>(DeviceStatus::MaxChannels); ++channel)
    {
        float milliNewton = 0.0f;
        // Only the first two channels come from the reply; the rest get 0 mN and 0 g through
        // SetChannelForce.
        if (channel < kExchangeChannels)
            packet.ReadFloat(milliNewton);
        SupportedDevices::SetChannelForce(status, channel, milliNewton);
    }
}

DeviceQuib::DeviceQuib() : SupportedDeviceModel(QuibProtocol::kProductId)
{
}

bool DeviceQuib::ReadDeviceInfo(std::string& /*text*/)
{
    using namespace QuibProtocol;
    uint8_t buffer[Report::kBufferSize];
    bool answered = false;
    if (SupportedDevices::SendRequest(m_connection, buffer, kVersionCode, kReportLength) &&
        SupportedDevices::ReadReply(m_connection, buffer, kVersionCode, kReportLength, kIdentityTimeoutMs))
    {
        // A failed version exchange leaves m_version as it was and answered unchanged.
        USBPacket(buffer).MoveTo(kVersionOffset).ReadU16(m_version);
        answered = true;
    }

    if (SupportedDevices::SendRequest(m_connection, buffer, kModelCode, kReportLength) &&
        SupportedDevices::ReadReply(m_connection, buffer, kModelCode, kReportLength, kIdentityTimeoutMs))
    {
        const ModelInfo info = DecodeModel(buffer);
        m_modelNumber = info.modelNumber;
        m_channelCount = info.channelCount;
        m_versionText = info.versionText;
        answered = true;
    }

    // A firmware that knows neither request is still used when it answers a force request; an
    // instrument that answers nothing at all is not connected, and is not announced as such.
    if (!answered)
    {
        DeviceStatus ignored;
        // The decoded forces are discarded; only whether the instrument replied counts.
        answered = ReadForces(ignored, true);
    }
    // These are set whatever the outcome, so the polling loop asks for a request before every
    // force read.
    m_forcesInMilliNewton = true;
    m_continuous = false;
    return answered;
}

bool DeviceQuib::ReadForces(DeviceStatus& status, bool sendRequest)
{
    using namespace QuibProtocol;
    uint8_t buffer[Report::kBufferSize];
    // With sendRequest false, nothing is written and only a reply is awaited.
    if (sendRequest && !SupportedDevices::SendRequest(m_connection, buffer, kForcesCode, kReportLength))
        return false;
    Report::Clear(buffer);
    if (!SupportedDevices::ReadReply(m_connection, buffer, kForcesCode, kReportLength, kForcesTimeoutMs))
        return false;
    DecodeForces(buffer, m_channelCount, status);
    return true;
}
