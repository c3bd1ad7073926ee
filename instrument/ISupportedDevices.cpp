/*
 * Holds what the families share. That covers the unit conversions, spreading one force over all
 * samples, finding the first attached instrument by vendor and product id, and single-report
 * request and reply exchanges. SupportedDeviceModel passes Find, Open and Close through to its HID
 * connection. Each family's exchanges call SendRequest and ReadReply with its own buffer and
 * report length.
 */
#include "instrument/ISupportedDevices.h"

#include "instrument/USBDeviceComm.h"
#include "instrument/USBPacket.h"

#include <vector>

namespace SupportedDevices
{

float ToGrams(float milliNewton)
{
    return static_cast<float>(static_cast<double>(milliNewton) * kGramsPerMilliNewton);
}

float ToMilliNewtons(float grams)
{
    return static_cast<float>(static_cast<double>(grams) * kMilliNewtonsPerGram);
}

void SetChannelForce(DeviceStatus& status, int channel, float milliNewton)
{
    const float grams = ToGrams(milliNewton);
    for (std::size_t sample = 0; sample < DeviceStatus::MaxSamples; ++sample)
    {
        status.forceMilliNewton[channel][sample] = milliNewton;
        status.forceGram[channel][sample] = grams;
    }
}

bool FindFirst(Qel::USB::USBDeviceComm& connection, uint16_t productId)
{
    std::vector<std::string> paths;
    // A count of zero or below counts as nothing found.
    if (Qel::USB::USBDeviceComm::Enumerate(kVendorId, productId, paths) <= 0)
        return false;
    // Only the first path is kept, so a second instrument of the same family is never used.
    connection.SetPath(paths.front());
    return true;
}

bool SendRequest(Qel::USB::USBDeviceComm& connection, uint8_t* buffer, uint16_t code, int reportLength)
{
    // The cleared buffer gives the zero payload; the same buffer later receives the reply.
    Report::Clear(buffer);
    USBPacket(buffer).SetCommand(code);
    return connection.Write(buffer, reportLength) == reportLength;
}

bool ReadReply(Qel::USB::USBDeviceComm& connection, uint8_t* buffer, uint16_t code, int reportLength,
               int timeoutMs)
{
    // The code is examined only when the length matches, so a short read, a timeout and a wrong
    // code all fail alike.
    return connection.Read(buffer, reportLength, timeoutMs) == reportLength && USBPacket(buffer).GetCommand() == code;
}

} // namespace SupportedDevices

bool SupportedDeviceModel::Find()
{
    return SupportedDevices::FindFirst(m_connection, m_productId);
}

bool SupportedDeviceModel::IsOpen()
{
    return m_connection.IsOpen();
}

int SupportedDeviceModel::Open()
{
    return m_connection.Open() ? 1 : 0;
}

int SupportedDeviceModel::Close()
{
    m_connection.Close();
    // The connection's close result is not examined.
    return 1;
}

int SupportedDeviceModel::GetStatusParameter()
{
    return SupportedDevices::kStatusParameter;
}

int SupportedDeviceModel::GetPollInterval()
{
    return SupportedDevices::kPollIntervalMs;
}
