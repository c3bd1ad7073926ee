/*
 * Decodes the Zelk family's 19-byte replies and runs its identity and force exchanges. The
 * identity reply gives the version and an eight-character text. The force reply gives four floats
 * in mN, one sample per channel, which are spread over all five sample slots. The unit is always
 * mN. HasContinuousMode is true, but the identity sets m_continuous to false.
 */
#include "instrument/DeviceZelk.h"

#include "instrument/USBPacket.h"

void ZelkProtocol::DecodeIdentity(const uint8_t* report, uint16_t& version, std::string& text)
{
    USBPacket(const_cast<uint8_t*>(report)).MoveTo(kVersionOffset).ReadU16(version);
    // Bytes 10 to 17 lie within the 19-byte report.
    text.assign(reinterpret_cast<const char*>(report + kTextOffset), kTextLength);
}

void ZelkProtocol::DecodeForces(const uint8_t* report, DeviceStatus& status)
{
    USBPacket packet(const_cast<uint8_t*>(report));
    // The four floats fill bytes 3 to 18, which is exactly the rest of the report.
    packet.MoveTo(kForcesOffset);
    status.channelCount = kChannelCount;
    status.samplesPerChannel = 1;
    status.extraValue = 0.0f;
    status.trailingValue = 0.0f;
    status.reportsMilliNewton = 1;
    for (int channel = 0; channel < kChannelCount; ++channel)
    {
        float milliNewton = 0.0f;
        packet.ReadFloat(milliNewton);
        SupportedDevices::SetChannelForce(status, channel, milliNewton);
    }
}

DeviceZelk::DeviceZelk() : SupportedDeviceModel(ZelkProtocol::kProductId)
{
}

bool DeviceZelk::ReadDeviceInfo(std::string& text)
{
    using namespace ZelkProtocol;
    uint8_t buffer[Report::kBufferSize];
    if (!SupportedDevices::SendRequest(m_connection, buffer, kIdentityCode, kReportLength) ||
        !SupportedDevices::ReadReply(m_connection, buffer, kIdentityCode, kReportLength, kIdentityTimeoutMs))
        return false;
    DecodeIdentity(buffer, m_version, text);
    // Because continuous mode is off, the polling loop passes sendRequest true before each read.
    m_forcesInMilliNewton = true;
    m_continuous = false;
    return true;
}

bool DeviceZelk::ReadForces(DeviceStatus& status, bool sendRequest)
{
    using namespace ZelkProtocol;
    uint8_t buffer[Report::kBufferSize];
    // When no request is sent, the read only waits up to 100 ms for a report the instrument sends
    // on its own.
    if (sendRequest && !SupportedDevices::SendRequest(m_connection, buffer, kForcesCode, kReportLength))
        return false;
    Report::Clear(buffer);
    // Any 19-byte input report is taken as the force reply: its code is not examined.
    if (m_connection.Read(buffer, kReportLength, kForcesTimeoutMs) != kReportLength)
        return false;
    DecodeForces(buffer, status);
    return true;
}
