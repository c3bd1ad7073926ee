#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The instrument side of the three force-instrument families: what each one answers to a request.
// Written from the instrument's point of view, independently of the program's decoders, so that
// tests of the decoders against it mean something.
namespace hidsim
{

enum class Family
{
    Zelk, // product 0x5E91, 19-byte reports, four channels
    Vorn, // product 0x5E92, 64-byte reports, four channels of five samples
    Quib, // product 0x5E93, 64-byte reports, one or two channels
};

// What one simulated instrument reports. Forces are in the unit the instrument reports (grams
// for a Vorn whose unit byte is not 1, millinewtons otherwise).
struct InstrumentState
{
    explicit InstrumentState(Family family);

    Family family;
    uint16_t version = 0x0203;          // identity reply bytes 3-4
    std::array<char, 8> text{};         // identity reply bytes 10-17, sent as they are
    uint8_t unitByte = 1;               // identity reply byte 18 (a Vorn reports mN when it is 1)
    uint16_t firmwareVersion = 105;     // Quib model reply bytes 16-17 (105 reads as "1.5")
    uint8_t modelCode = 0x15;           // Quib model reply byte 18: 0x14 one channel, 0x15 two
    std::array<float, 4> forces{};      // per channel (a Vorn's base value)
    std::array<std::array<int16_t, 4>, 4> deltas{}; // Vorn: samples 2-5 = base + delta
    int16_t auxiliary = 0;              // Vorn force reply bytes 3-4
    float trailing = 0.0f;              // Vorn force reply bytes 53-56
};

uint16_t ProductId(Family family);
std::size_t ReportLength(Family family);
const char* FamilyName(Family family);
// "zelk", "vorn", "quib", any case.
bool ParseFamily(const std::string& name, Family& family);

// The instrument's reply to a request with this command code: a whole report, report id first.
// Empty when the instrument does not know the command (it then stays silent).
std::vector<uint8_t> BuildReply(const InstrumentState& state, uint16_t requestCode);

// The command after which a Vorn keeps sending force reports.
constexpr uint16_t kVornStreamingCommand = 0x7000;

} // namespace hidsim
