#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Kind of a DeviceUpdate.
enum class DeviceUpdateType : uint32_t
{
    Filling = 0,      // never published: set while a model fills the record
    Connected = 1,    // an instrument was opened and identified
    Disconnected = 2, // at start-up, and after a failed identity or force exchange
    Forces = 3,       // a force exchange succeeded; the forces are new
};

// The instrument's state and forces as carried by a DeviceUpdate. Byte-packed: the fields lie
// back to back, so statusParameter is unaligned (copy it out rather than binding a reference).
// Channel c (0..3) belongs to chamber c + 1.
#pragma pack(push, 1)
struct DeviceStatus
{
    static constexpr std::size_t MaxChannels = 4;
    static constexpr std::size_t MaxSamples = 5;

    uint32_t channelCount = 4;      // force channels of the instrument
    uint32_t samplesPerChannel = 5; // samples per channel the model delivered in this update
    float extraValue = 0.0f;        // auxiliary value of the force reply (0 when the model has none)
    float forceMilliNewton[MaxChannels][MaxSamples] = {}; // [channel][sample], mN
    float forceGram[MaxChannels][MaxSamples] = {};        // the same forces in g
    float trailingValue = 0.0f;     // last value of the force reply (0 when the model has none)
    uint8_t reportsMilliNewton = 0; // 1: the instrument reports mN, 0: grams
    uint32_t statusParameter = 0;   // the model's status parameter, stored before each force read

    // Whether this status carries a channel for the chamber (1..4): an instrument with fewer
    // channels than chambers leaves the others' slots filled with zeros, which are no force.
    bool HasChamber(int chamber) const
    {
        const uint32_t channels = channelCount; // a copy: the field is unaligned
        return chamber >= 1 && chamber <= static_cast<int>(MaxChannels) && static_cast<uint32_t>(chamber) <= channels;
    }

    // Copies the chamber's five samples in mN; false, with samples untouched, when this status
    // carries no channel for the chamber. Every reader of a chamber's force goes through here.
    bool ChamberForces(int chamber, std::array<float, MaxSamples>& samples) const
    {
        if (!HasChamber(chamber))
            return false;
        for (std::size_t sample = 0; sample < MaxSamples; ++sample)
            samples[sample] = forceMilliNewton[chamber - 1][sample];
        return true;
    }
};
#pragma pack(pop)

static_assert(alignof(DeviceStatus) == 1, "DeviceStatus must be byte-packed");
static_assert(sizeof(DeviceStatus) == 4 + 4 + 4 + 80 + 80 + 4 + 1 + 4,
              "DeviceStatus fields must lie back to back");

// The fixed-size record the instrument link publishes to its subscribers.
struct DeviceUpdate
{
    DeviceUpdateType type = DeviceUpdateType::Filling;
    DeviceStatus status;
};
