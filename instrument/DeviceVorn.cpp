/*
 * Decodes the Vorn family's 64-byte replies and runs its identity and force exchanges. The
 * identity reply gives the version, an eight-character text and the unit the forces come in. Each
 * force reply carries an auxiliary value, four channels of a float base plus four signed deltas,
 * and a trailing float. Every sample is stored in both mN and grams. m_requestSent records whether
 * a force request has gone out since Close, so the first read after opening always writes one.
 */
#include "instrument/DeviceVorn.h"

#include "instrument/USBPacket.h"

void VornProtocol::DecodeIdentity(const uint8_t* report, uint16_t& version, std::string& text,
                                  bool& forcesInMilliNewton)
{
    USBPacket(const_cast<uint8_t*>(report)).MoveTo(kVersionOffset).ReadU16(version);
    text.assign(reinterpret_cast<const char*>(report + kTextOffset), kTextLength);
    // Any byte other than 1 means the instrument reports grams.
    forcesInMilliNewton = report[kUnitOffset] == kUnitMilliNewton;
}

void VornProtocol::DecodeForces(const uint8_t* report, bool forcesInMilliNewton, DeviceStatus& status)
{
    USBPacket packet(const_cast<uint8_t*>(report));
    uint16_t auxiliary = 0;
    packet.MoveTo(kAuxiliaryOffset).ReadU16(auxiliary);
    // The raw field is reinterpreted as signed: 0xFFFE gives -2.0.
    status.extraValue = static_cast<float>(SupportedDevices::AsSigned(auxiliary));

    packet.MoveTo(kChannelsOffset);
    for (int channel = 0; channel < kChannelCount; ++channel)
    {
        float base = 0.0f;
        packet.ReadFloat(base);
        // Each delta is added to the base, not to the previous sample: base 100.0 with raw deltas
        // 0x0003 and 0xFFFF gives 103.0 and 99.0.
        float samples[kSamplesPerChannel] = {base};
        for (int delta = 1; delta < kSamplesPerChannel; ++delta)
        {
            uint16_t raw = 0;
            packet.ReadU16(raw);
            samples[delta] = base + static_cast<float>(SupportedDevices::AsSigned(raw));
        }
        for (int sample = 0; sample < kSamplesPerChannel; ++sample)
        {
            const float value = samples[sample];
            // The unit not reported is derived from the reported one.
            status.forceMilliNewton[channel][sample] =
                forcesInMilliNewton ? value : SupportedDevices::ToMilliNewtons(value);
            status.forceGram[channel][sample] = forcesInMilliNewton ? SupportedDevices::ToGrams(value) : value;
        }
    }

    float trailing = 0.0f;
    packet.MoveTo(kTrailingOffset).ReadFloat(trailing);
    status.trailingValue = trailing;
    status.channelCount = kChannelCount;
    status.samplesPerChannel = kSamplesPerChannel;
}

DeviceVorn::DeviceVorn() : SupportedDeviceModel(VornProtocol::kProductId)
{
}

int DeviceVorn::Close()
{
    // Without this reset, a reopened instrument could be read with sendRequest false and never
    // receive a request.
    m_requestSent = false;
    return SupportedDeviceModel::Close();
}

bool DeviceVorn::ReadDeviceInfo(std::string& text)
{
    using namespace VornProtocol;
    uint8_t buffer[Report::kBufferSize];
    if (!SupportedDevices::SendRequest(m_connection, buffer, kIdentityCode, kReportLength) ||
        !SupportedDevices::ReadReply(m_connection, buffer, kIdentityCode, kReportLength, kIdentityTimeoutMs))
        return false;
    DecodeIdentity(buffer, m_version, text, m_forcesInMilliNewton);
    m_continuous = false;
    return true;
}

bool DeviceVorn::ReadForces(DeviceStatus& status, bool sendRequest)
{
    using namespace VornProtocol;
    uint8_t buffer[Report::kBufferSize];
    if (sendRequest || !m_requestSent)
    {
        m_requestSent = true;
        if (!SupportedDevices::SendRequest(m_connection, buffer, kForcesCode, kReportLength))
            return false;
    }
    bool good = false;
    // All ten reads are made even after a good one, so a later good reply overwrites the status of
    // an earlier one.
    for (int read = 0; read < kForceReads; ++read)
    {
        Report::Clear(buffer);
        const int received = m_connection.Read(buffer, kReportLength, kForcesTimeoutMs);
        // Unlike ReadReply, this check accepts any length from 57 bytes up rather than requiring
        // exactly 64.
        if (received >= kForceReplyMinimum && USBPacket(buffer).GetCommand() == kForcesCode)
        {
            DecodeForces(buffer, m_forcesInMilliNewton, status);
            good = true;
        }
    }
    return good;
}
