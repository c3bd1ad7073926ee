#pragma once

#include <cstdint>

// Layout of the HID reports exchanged with the instruments, both directions: byte 0 the report
// id, bytes 1-2 the command (request) or reply code, big-endian, then the payload, packed, every
// multi-byte field big-endian.
namespace Report
{
constexpr uint8_t kReportId = 1;
constexpr int kIdOffset = 0;
constexpr int kCodeOffset = 1;
constexpr int kPayloadOffset = 3;
// Every report is built and read in a buffer of this size; only the model's report length of it
// is sent or read.
constexpr int kBufferSize = 64;

// Clears a report buffer for a new request or reply: report id, then zeros.
void Clear(uint8_t* buffer);
} // namespace Report

// A cursor over one report buffer owned by the caller: writes the code and reads the payload
// fields one after the other, starting at byte 3. It checks no bound: callers read only within
// the report length they received.
//
//     uint16_t aux; uint8_t a, b;
//     USBPacket(buffer).ReadU16(aux).ReadU8(a).ReadU8(b); // bytes 3-4, 5, 6
class USBPacket
{
public:
    explicit USBPacket(uint8_t* buffer) : m_position(0), m_buffer(buffer) {}

    void SetCommand(uint16_t code);
    uint16_t GetCommand() const;

    USBPacket& ReadU8(uint8_t& value);
    // A signed field is read as unsigned and taken as two's complement by the caller.
    USBPacket& ReadU16(uint16_t& value);
    // The IEEE-754 single whose bits are the big-endian 32-bit field.
    USBPacket& ReadFloat(float& value);
    // Moves the cursor to the field that starts at this byte of the report (3 or more).
    USBPacket& MoveTo(int reportOffset);

    // Offset of the next field, counted from byte 3.
    int GetPosition() const { return m_position; }

private:
    int32_t m_position;
    uint8_t* m_buffer;
};
