/*
 * Writes the command code and reads big-endian payload fields of a caller's report buffer; each
 * read advances the cursor by its field's width, so chained reads take consecutive fields.
 */
#include "instrument/USBPacket.h"

#include <cstring>

void Report::Clear(uint8_t* buffer)
{
    // Zeroing the whole buffer leaves every payload byte not written later at zero.
    std::memset(buffer, 0, kBufferSize);
    buffer[kIdOffset] = kReportId;
}

void USBPacket::SetCommand(uint16_t code)
{
    // Code 0x1234 puts 0x12 in byte 1 and 0x34 in byte 2.
    m_buffer[Report::kCodeOffset] = static_cast<uint8_t>(code >> 8);
    m_buffer[Report::kCodeOffset + 1] = static_cast<uint8_t>(code & 0xFF);
}

uint16_t USBPacket::GetCommand() const
{
    return static_cast<uint16_t>((m_buffer[Report::kCodeOffset] << 8) | m_buffer[Report::kCodeOffset + 1]);
}

USBPacket& USBPacket::ReadU8(uint8_t& value)
{
    value = m_buffer[Report::kPayloadOffset + m_position];
    m_position += 1;
    return *this;
}

USBPacket& USBPacket::ReadU16(uint16_t& value)
{
    const uint8_t* field = m_buffer + Report::kPayloadOffset + m_position;
    value = static_cast<uint16_t>((field[0] << 8) | field[1]);
    m_position += 2;
    return *this;
}

USBPacket& USBPacket::ReadFloat(float& value)
{
    const uint8_t* field = m_buffer + Report::kPayloadOffset + m_position;
    const uint32_t bits = (static_cast<uint32_t>(field[0]) << 24) | (static_cast<uint32_t>(field[1]) << 16) |
                          (static_cast<uint32_t>(field[2]) << 8) | static_cast<uint32_t>(field[3]);
    // Copying the bits into the float reinterprets them without breaking aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    m_position += 4;
    return *this;
}

USBPacket& USBPacket::MoveTo(int reportOffset)
{
    // Kept relative to the payload: MoveTo(7) sets position 4, so the next read starts at byte 7.
    m_position = reportOffset - Report::kPayloadOffset;
    return *this;
}
