/*
 * Builds the byte reports each simulated instrument family sends back for a request. BuildReply
 * picks a builder by family and command code; every builder creates a zero-filled report of the
 * family's fixed length through ReportWriter, which writes the report id and code into bytes 0-2
 * and then big-endian fields at a cursor that At moves. A command the family does not know gives
 * an empty reply. The remaining functions map a family to its product id, report length and
 * lower-case name, and parse that name back.
 */
#include "SimulatedInstrument.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace hidsim
{
namespace
{
// Every report starts with this id, then the command or reply code, big-endian.
constexpr uint8_t kReportId = 1;

// Commands the instruments understand.
constexpr uint16_t kZelkVornIdentity = 0x7002;
constexpr uint16_t kZelkVornForces = 0x7000;
constexpr uint16_t kQuibVersion = 0x6002;
constexpr uint16_t kQuibModel = 0x6028;
constexpr uint16_t kQuibForces = 0x6000;

// Writes big-endian fields into a report, starting after the code.
class ReportWriter
{
public:
    // Zero-filling means every byte no builder writes is sent as 0; the cursor starts at 3, right
    // after the code.
    ReportWriter(std::size_t length, uint16_t code) : m_bytes(length, 0)
    {
        m_bytes[0] = kReportId;
        m_bytes[1] = static_cast<uint8_t>(code >> 8);
        m_bytes[2] = static_cast<uint8_t>(code & 0xFF);
    }

    ReportWriter& At(std::size_t offset)
    {
        m_offset = offset;
        return *this;
    }
    ReportWriter& U8(uint8_t value)
    {
        // at() throws std::out_of_range if a field would run past the report, so a layout longer
        // than the family's length fails loudly instead of writing out of bounds.
        m_bytes.at(m_offset++) = value;
        return *this;
    }
    ReportWriter& U16(uint16_t value)
    {
        U8(static_cast<uint8_t>(value >> 8));
        return U8(static_cast<uint8_t>(value & 0xFF));
    }
    ReportWriter& Float(float value)
    {
        uint32_t bits = 0;
        // Sends the float's IEEE bit pattern, high half first; memcpy reads the bits without
        // breaking aliasing rules.
        std::memcpy(&bits, &value, sizeof bits);
        U16(static_cast<uint16_t>(bits >> 16));
        return U16(static_cast<uint16_t>(bits & 0xFFFF));
    }
    ReportWriter& Text(const std::array<char, 8>& text)
    {
        for (char c : text)
            U8(static_cast<uint8_t>(c));
        return *this;
    }

    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
    std::size_t m_offset = 3;
};

// Zelk and Vorn identity: version, five reserved bytes, eight characters, unit byte.
std::vector<uint8_t> IdentityReply(const InstrumentState& state)
{
    ReportWriter report(ReportLength(state.family), kZelkVornIdentity);
    report.At(3).U16(state.version);
    // Bytes 5-9; the next At(10) depends on these five bytes ending exactly at 9.
    report.At(5).U8(0x5A).U8(0x01).U8(0x00).U8(0x00).U8(0x00); // serial number, not interpreted
    // Text fills 10-17 and the unit byte lands at 18, the last byte of a 19-byte Zelk report.
    report.At(10).Text(state.text).U8(state.unitByte);
    return report.Take();
}

// Zelk: four floats, one per channel.
std::vector<uint8_t> ZelkForces(const InstrumentState& state)
{
    ReportWriter report(ReportLength(state.family), kZelkVornForces);
    // Four floats fill bytes 3-18: 3 + 4 × 4 = 19, exactly the Zelk length.
    report.At(3);
    for (float force : state.forces)
        report.Float(force);
    return report.Take();
}

// Vorn: auxiliary value, then per channel a base float and four signed deltas, then the
// trailing float; bytes 57-63 carry a sequence marker nobody interprets.
std::vector<uint8_t> VornForces(const InstrumentState& state)
{
    ReportWriter report(ReportLength(state.family), kZelkVornForces);
    report.At(3).U16(static_cast<uint16_t>(state.auxiliary));
    for (std::size_t channel = 0; channel < 4; ++channel)
    {
        // Each channel takes 4 + 4 × 2 = 12 bytes, so the four channels span bytes 5-52 after the
        // two-byte auxiliary value.
        report.Float(state.forces[channel]);
        for (int16_t delta : state.deltas[channel])
            report.U16(static_cast<uint16_t>(delta));
    }
    report.Float(state.trailing);
    // The trailing float occupies 53-56, so these two marker bytes land at 57-58 and bytes 59-63
    // stay zero.
    report.U8(0xA5).U8(0x5A);
    return report.Take();
}

std::vector<uint8_t> QuibVersion(const InstrumentState& state)
{
    ReportWriter report(ReportLength(state.family), kQuibVersion);
    report.At(3).U16(state.version);
    return report.Take();
}

// Quib model reply: firmware version at bytes 16-17, model code at byte 18.
std::vector<uint8_t> QuibModel(const InstrumentState& state)
{
    ReportWriter report(ReportLength(state.family), kQuibModel);
    // Text takes bytes 3-10; bytes 11-15 stay zero before the firmware version.
    report.At(3).Text(state.text);
    report.At(16).U16(state.firmwareVersion).U8(state.modelCode);
    return report.Take();
}

std::vector<uint8_t> QuibForces(const InstrumentState& state)
{
    ReportWriter report(ReportLength(state.family), kQuibForces);
    // Only channels 0 and 1 are sent (bytes 3-10); forces[2] and forces[3] are ignored for a Quib.
    report.At(3).Float(state.forces[0]).Float(state.forces[1]);
    return report.Take();
}

} // namespace

InstrumentState::InstrumentState(Family family_) : family(family_)
{
    const char* name = family == Family::Zelk ? "SIM-ZELK" : family == Family::Vorn ? "SIM-VORN" : "SIM-QUIB";
    // Each name is exactly eight characters, so the copy fills text with no terminator.
    std::copy(name, name + 8, text.begin());
}

uint16_t ProductId(Family family)
{
    switch (family)
    {
    case Family::Zelk:
        return 0x5E91;
    case Family::Vorn:
        return 0x5E92;
    case Family::Quib:
        return 0x5E93;
    }
    // Reached only for a value outside the three enumerators.
    return 0;
}

std::size_t ReportLength(Family family)
{
    return family == Family::Zelk ? 19 : 64;
}

const char* FamilyName(Family family)
{
    switch (family)
    {
    case Family::Zelk:
        return "zelk";
    case Family::Vorn:
        return "vorn";
    case Family::Quib:
        return "quib";
    }
    return "";
}

bool ParseFamily(const std::string& name, Family& family)
{
    std::string lower(name);
    // Casting to unsigned char keeps tolower defined for bytes above 127.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (Family candidate : {Family::Zelk, Family::Vorn, Family::Quib})
    {
        if (lower == FamilyName(candidate))
        {
            family = candidate;
            return true;
        }
    }
    return false;
}

std::vector<uint8_t> BuildReply(const InstrumentState& state, uint16_t requestCode)
{
    // Zelk and Vorn share command codes but differ in the force layout; a Quib asked 0x7000 falls
    // through to the empty reply.
    switch (state.family)
    {
    case Family::Zelk:
        if (requestCode == kZelkVornIdentity)
            return IdentityReply(state);
        if (requestCode == kZelkVornForces)
            return ZelkForces(state);
        break;
    case Family::Vorn:
        if (requestCode == kZelkVornIdentity)
            return IdentityReply(state);
        if (requestCode == kZelkVornForces)
            return VornForces(state);
        break;
    case Family::Quib:
        if (requestCode == kQuibVersion)
            return QuibVersion(state);
        if (requestCode == kQuibModel)
            return QuibModel(state);
        if (requestCode == kQuibForces)
            return QuibForces(state);
        break;
    }
    return {};
}

} // namespace hidsim
