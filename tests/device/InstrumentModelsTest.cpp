// The three instrument families: their decoders fed with bytes, and their exchanges against the
// simulated instruments.
#include "instrument/DeviceQuib.h"
#include "instrument/DeviceVorn.h"
#include "instrument/DeviceZelk.h"
#include "HidSimulator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace
{

// The reciprocal of kMilliNewtonsPerGram, so Grams and MilliNewtons are inverse conversions
// between millinewtons and grams-force.
constexpr double kGramsPerMilliNewton = 0.10197162129779283;
constexpr double kMilliNewtonsPerGram = 9.80665;

// Multiplies in double and rounds once to float. The tests compare decoded values with EXPECT_EQ,
// so the expected value must carry the exact float bits.
float Grams(float milliNewton)
{
    return static_cast<float>(milliNewton * kGramsPerMilliNewton);
}

float MilliNewtons(float grams)
{
    return static_cast<float>(grams * kMilliNewtonsPerGram);
}

// A report built by hand, as an instrument sends it.
struct ReportBytes
{
    // Byte 0 is always 1 and bytes 1–2 hold the report code high byte first. For example, 0x7002
    // gives bytes 0x01 0x70 0x02, and the other 61 bytes stay zero.
    explicit ReportBytes(uint16_t code) { bytes[0] = 1, bytes[1] = code >> 8, bytes[2] = code & 0xFF; }
    // Writes big-endian with no bounds check, so offset + 1 must stay below 64. For example,
    // U16(3, 0xFFFE) sets bytes[3] = 0xFF and bytes[4] = 0xFE.
    ReportBytes& U16(int offset, uint16_t value)
    {
        bytes[offset] = value >> 8;
        bytes[offset + 1] = value & 0xFF;
        return *this;
    }
    // Copies the IEEE-754 bits through memcpy and writes them most significant byte first across
    // offset..offset+3. For example, 12.5f (0x41480000) becomes 41 48 00 00.
    ReportBytes& Float(int offset, float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return U16(offset, bits >> 16).U16(offset + 2, bits & 0xFFFF);
    }
    // Zero-initialised, so every field a test does not set decodes as 0 or 0.0f.
    uint8_t bytes[64] = {};
};

// A status whose every byte is a marker, to see what a decoder wrote and what it left.
DeviceStatus MarkedStatus()
{
    // Every byte, including any padding, is set to 0x5C. A field a decoder writes differs from the
    // marker, and one it skips keeps it.
    DeviceStatus status;
    std::memset(static_cast<void*>(&status), 0x5C, sizeof status);
    return status;
}

// Compares the whole object byte by byte, padding included. It is used to show that a failed read
// changed nothing at all.
bool SameBytes(const DeviceStatus& a, const DeviceStatus& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(InstrumentDecodingTest, ZelkIdentityKeepsAllEightCharactersAndForcesFillEverySlot)
{
    ReportBytes identity(0x7002);
    // The version sits at bytes 3–4 and the eight identity characters at bytes 10–17.
    identity.U16(3, 0x0A0B);
    const char text[8] = {'Z', 'K', 0, '4', '0', '0', '0', 'X'}; // not NUL-terminated
    std::memcpy(identity.bytes + 10, text, 8);
    uint16_t version = 0;
    // Starts longer than eight characters, so a decoder that appended to or kept the old text
    // would fail the check below.
    std::string decoded = "longer than eight characters";
    ZelkProtocol::DecodeIdentity(identity.bytes, version, decoded);
    EXPECT_EQ(0x0A0B, version);
    EXPECT_EQ(std::string(text, 8), decoded);

    ReportBytes forces(0x7000);
    // The four channel floats sit back to back at 3, 7, 11 and 15, four bytes each. The fourth
    // ends at byte 18.
    forces.Float(3, 12.5f).Float(7, -0.25f).Float(11, 0.0f).Float(15, 1000.125f);
    DeviceStatus status = MarkedStatus();
    ZelkProtocol::DecodeForces(forces.bytes, status);
    // A Zelk report carries one value per channel, so each value is expected in all five sample
    // slots in both units. The auxiliary fields are expected to be zeroed rather than left marked.
    const float expected[4] = {12.5f, -0.25f, 0.0f, 1000.125f};
    EXPECT_EQ(4u, status.channelCount);
    EXPECT_EQ(1u, status.samplesPerChannel);
    EXPECT_EQ(0.0f, status.extraValue);
    EXPECT_EQ(0.0f, status.trailingValue);
    EXPECT_EQ(1, status.reportsMilliNewton);
    for (int c = 0; c < 4; ++c)
    {
        for (int k = 0; k < 5; ++k)
        {
            EXPECT_EQ(expected[c], status.forceMilliNewton[c][k]) << c << "," << k;
            EXPECT_EQ(Grams(expected[c]), status.forceGram[c][k]) << c << "," << k;
        }
    }
}

TEST(InstrumentDecodingTest, VornSamplesAreBasePlusSignedDeltasInTheIdentityUnit)
{
    ReportBytes forces(0x7000);
    // Signed 16-bit values: 0xFFFE is -2, 0xFFFF is -1, 0x8000 is -32768, 0x7FFF is 32767 and
    // 0xFFF6 is -10.
    forces.U16(3, 0xFFFE); // auxiliary -2
    // Each channel takes 12 bytes: a float base, then four signed deltas. Channel 0 starts at 5,
    // channel 1 at 17, channel 2 at 29 (left all zero) and channel 3 at 41.
    forces.Float(5, 100.0f).U16(9, 1).U16(11, 0xFFFF).U16(13, 0).U16(15, 2);
    forces.Float(17, -3.5f).U16(21, 0x8000).U16(23, 0x7FFF).U16(25, 10).U16(27, 0xFFF6);
    forces.Float(41, 0.5f); // channel 4, deltas 0
    // The trailing float follows the last channel at 53–56, so a reply needs 57 bytes to be
    // complete.
    forces.Float(53, 42.75f);

    for (bool inMilliNewton : {true, false})
    {
        SCOPED_TRACE(inMilliNewton ? "mN" : "g");
        DeviceStatus status = MarkedStatus();
        // A marker rather than 0 or 1, so the check below proves the force decoder never writes
        // the unit flag.
        status.reportsMilliNewton = 7;
        VornProtocol::DecodeForces(forces.bytes, inMilliNewton, status);
        EXPECT_EQ(4u, status.channelCount);
        EXPECT_EQ(5u, status.samplesPerChannel);
        EXPECT_EQ(-2.0f, status.extraValue);
        EXPECT_EQ(42.75f, status.trailingValue);
        EXPECT_EQ(7, status.reportsMilliNewton) << "the loop keeps the identity's unit there";

        // Sample 0 is the base and sample k is base plus delta k. For channel 1: -3.5 + (-32768) =
        // -32771.5, -3.5 + 32767 = 32763.5, -3.5 + 10 = 6.5 and -3.5 + (-10) = -13.5.
        const float samples[4][5] = {{100, 101, 99, 100, 102},
                                     {-3.5f, -32771.5f, 32763.5f, 6.5f, -13.5f},
                                     {0, 0, 0, 0, 0},
                                     {0.5f, 0.5f, 0.5f, 0.5f, 0.5f}};
        for (int c = 0; c < 4; ++c)
        {
            for (int k = 0; k < 5; ++k)
            {
                const float raw = samples[c][k];
                // The decoder takes the raw samples in the identity's unit. In mN they are stored
                // as they are and grams are derived; in grams the reverse holds.
                EXPECT_EQ(inMilliNewton ? raw : MilliNewtons(raw), status.forceMilliNewton[c][k]) << c << "," << k;
                EXPECT_EQ(inMilliNewton ? Grams(raw) : raw, status.forceGram[c][k]) << c << "," << k;
            }
        }
    }
}

TEST(InstrumentDecodingTest, VornUnitByteOneMeansMilliNewton)
{
    const struct
    {
        uint8_t unitByte;
        bool milliNewton;
    } cases[] = {{1, true}, {0, false}, {2, false}, {0xFF, false}};
    for (const auto& c : cases)
    {
        ReportBytes identity(0x7002);
        identity.bytes[18] = c.unitByte;
        uint16_t version;
        std::string text;
        // Starts as the opposite of the expected result, so a decoder that left the flag untouched
        // would fail.
        bool milliNewton = !c.milliNewton;
        VornProtocol::DecodeIdentity(identity.bytes, version, text, milliNewton);
        EXPECT_EQ(c.milliNewton, milliNewton) << "unit byte " << int(c.unitByte);
        // The text is eight characters even though all eight identity bytes are zero here.
        EXPECT_EQ(8u, text.size());
    }
}

TEST(InstrumentDecodingTest, QuibModelCodeAndFirmwareVersion)
{
    const struct
    {
        uint8_t code;
        uint16_t firmware;
        int modelNumber;
        int channels;
        const char* version;
    } cases[] = {
        {0x14, 105, 917, 1, "1.5"},   {0x15, 987, 918, 2, "9.87"}, {0x00, 0, 0, 0, "0.0"},
        {0x16, 1200, 0, 0, "12.0"},   {0xFF, 65535, 0, 0, "143.35"}, // major taken modulo 256
    };
    for (const auto& c : cases)
    {
        ReportBytes model(0x6028);
        // The firmware word is at bytes 16–17 and the model code at byte 18.
        model.U16(16, c.firmware);
        model.bytes[18] = c.code;
        const QuibProtocol::ModelInfo info = QuibProtocol::DecodeModel(model.bytes);
        EXPECT_EQ(c.modelNumber, info.modelNumber) << "code " << int(c.code);
        EXPECT_EQ(c.channels, info.channelCount) << "code " << int(c.code);
        EXPECT_EQ(c.version, info.versionText) << "firmware " << c.firmware;
    }
}

TEST(InstrumentDecodingTest, QuibDecodesBothChannelsWhateverItsChannelCount)
{
    ReportBytes forces(0x6000);
    forces.Float(3, 7.5f).Float(7, -1.25f).Float(11, 99.0f); // byte 11 is not a channel
    DeviceStatus status = MarkedStatus();
    // The channel count of 1 is copied into status.channelCount, but both channel floats are still
    // decoded and channels 2–3 are zeroed.
    QuibProtocol::DecodeForces(forces.bytes, 1, status);
    EXPECT_EQ(1u, status.channelCount);
    EXPECT_EQ(1u, status.samplesPerChannel);
    EXPECT_EQ(1, status.reportsMilliNewton);
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_EQ(7.5f, status.forceMilliNewton[0][k]);
        EXPECT_EQ(-1.25f, status.forceMilliNewton[1][k]);
        EXPECT_EQ(Grams(-1.25f), status.forceGram[1][k]);
        for (int c = 2; c < 4; ++c)
        {
            EXPECT_EQ(0.0f, status.forceMilliNewton[c][k]);
            EXPECT_EQ(0.0f, status.forceGram[c][k]);
        }
    }
}

// ---- Exchanges against the simulated instruments ----

class InstrumentModelTest : public testing::Test
{
protected:
    // Resetting before and after keeps attached instruments, faults and activity counts from
    // carrying over between tests.
    void SetUp() override { hidsim::Reset(); }
    void TearDown() override { hidsim::Reset(); }

    // Finds and opens the model's instrument.
    template <typename Model>
    std::shared_ptr<Model> Opened()
    {
        // Uses EXPECT rather than ASSERT because ASSERT cannot return from a function with a
        // value. A failed Find or Open is reported, and the model is still returned.
        auto model = std::make_shared<Model>();
        EXPECT_TRUE(model->Find());
        EXPECT_EQ(1, model->Open());
        return model;
    }
};

TEST_F(InstrumentModelTest, FindTakesTheFirstInstrumentOfItsOwnFamily)
{
    DeviceZelk zelk;
    EXPECT_FALSE(zelk.Find()) << "nothing attached";
    // Open returns the int 0 when Find found nothing, and 1 on success.
    EXPECT_EQ(0, zelk.Open());

    const auto vorn = hidsim::Attach(hidsim::Family::Vorn);
    EXPECT_FALSE(zelk.Find()) << "another family";
    const auto first = hidsim::Attach(hidsim::Family::Zelk);
    const auto second = hidsim::Attach(hidsim::Family::Zelk);
    // Find skips the Vorn and takes the first Zelk attached. Only that one gets an open handle.
    EXPECT_TRUE(zelk.Find());
    EXPECT_EQ(1, zelk.Open());
    EXPECT_TRUE(zelk.IsOpen());
    EXPECT_EQ(1, hidsim::OpenHandleCount(first));
    EXPECT_EQ(0, hidsim::OpenHandleCount(second));
    EXPECT_EQ(0, hidsim::OpenHandleCount(vorn));

    // Finding again closes the open connection.
    EXPECT_TRUE(zelk.Find());
    EXPECT_FALSE(zelk.IsOpen());
    EXPECT_EQ(0, hidsim::OpenHandleCount(first));
    // Close returns 1 even though Find already closed the connection.
    EXPECT_EQ(1, zelk.Close());
}

// Every request and read of each exchange: code, length and time-out.
TEST_F(InstrumentModelTest, ExchangesUseTheirCodesLengthsAndTimeOuts)
{
    struct Case
    {
        hidsim::Family family;
        std::function<std::shared_ptr<ISupportedDevices>()> make;
        std::vector<uint16_t> requests;
        std::vector<int> writeLengths;
        std::vector<int> readLengths;
        std::vector<int> readTimeouts;
    };
    // Vorn's force exchange makes ten reads, each with a 100 ms time-out.
    const std::vector<int> tenReads(10, 100);
    const Case cases[] = {
        {hidsim::Family::Zelk, [] { return std::make_shared<DeviceZelk>(); }, {0x7002, 0x7000}, {19, 19}, {19, 19},
         {1000, 100}},
        {hidsim::Family::Vorn, [] { return std::make_shared<DeviceVorn>(); }, {0x7002, 0x7000}, {64, 64},
         std::vector<int>(11, 64), [&] {
             // Builds the Vorn read time-outs: one identity read of 1000 ms, then the ten force
             // reads.
             std::vector<int> t{1000};
             t.insert(t.end(), tenReads.begin(), tenReads.end());
             return t;
         }()},
        {hidsim::Family::Quib, [] { return std::make_shared<DeviceQuib>(); }, {0x6002, 0x6028, 0x6000}, {64, 64, 64},
         {64, 64, 64}, {1000, 1000, 100}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(hidsim::FamilyName(c.family));
        // Reset per case so each family's activity starts empty and only one instrument is
        // attached.
        hidsim::Reset();
        const auto id = hidsim::Attach(c.family);
        auto model = c.make();
        ASSERT_TRUE(model->Find());
        ASSERT_EQ(1, model->Open());
        std::string text;
        ASSERT_TRUE(model->ReadDeviceInfo(text));
        DeviceStatus status;
        ASSERT_TRUE(model->ReadForces(status, true));

        const hidsim::Activity activity = hidsim::GetActivity(id);
        EXPECT_EQ(c.requests, activity.requests);
        EXPECT_EQ(c.writeLengths, activity.writeLengths);
        EXPECT_EQ(c.readLengths, activity.readLengths);
        EXPECT_EQ(c.readTimeouts, activity.readTimeouts);

        // All three families report the same fixed values here.
        EXPECT_EQ(1000, model->GetStatusParameter());
        EXPECT_EQ(50, model->GetPollInterval());
        EXPECT_FALSE(model->IsContinuousMode());
        EXPECT_EQ(0, model->ReservedA() + model->ReservedB() + model->ReservedC());
    }
}

TEST_F(InstrumentModelTest, ZelkIdentifiesAndReadsItsFourChannels)
{
    const auto id = hidsim::Attach(hidsim::Family::Zelk);
    // The version and text set on the simulator are what ReadDeviceInfo and GetVersion must hand
    // back unchanged.
    hidsim::SetVersion(id, 0x0305);
    hidsim::SetIdentityText(id, {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'});
    hidsim::SetForces(id, {1.5f, -2.25f, 0.0f, 350.0f});
    auto zelk = Opened<DeviceZelk>();

    std::string text;
    ASSERT_TRUE(zelk->ReadDeviceInfo(text));
    EXPECT_EQ("ABCDEFGH", text);
    EXPECT_EQ(0x0305, zelk->GetVersion());
    EXPECT_TRUE(zelk->ReportsMilliNewton());
    EXPECT_EQ(4, zelk->GetChannelCount());
    EXPECT_TRUE(zelk->HasContinuousMode());

    DeviceStatus status;
    ASSERT_TRUE(zelk->ReadForces(status, true));
    EXPECT_EQ(1u, status.samplesPerChannel);
    // Channel 3's single value shows in slot 4 because a Zelk value fills every slot.
    EXPECT_EQ(350.0f, status.forceMilliNewton[3][4]);
    EXPECT_EQ(-2.25f, status.forceMilliNewton[1][0]);

    // Without a request the model only reads: the reply of a request sent before is taken.
    const int writes = hidsim::GetActivity(id).writes;
    hidsim::SetForce(id, 0, 9.0f);
    // No reply is pending because the previous reply was already consumed, so the read fails.
    EXPECT_FALSE(zelk->ReadForces(status, false)) << "nothing was asked";
    EXPECT_EQ(writes, hidsim::GetActivity(id).writes);
}

// Each fault of an exchange, per family: whether the operation still succeeds, and that a failed
// force read leaves the status exactly as the caller prepared it.
TEST_F(InstrumentModelTest, FaultyExchanges)
{
    enum Exchange
    {
        Identity,
        Forces
    };
    struct Case
    {
        const char* name;
        hidsim::Family family;
        Exchange exchange;
        std::function<void(hidsim::DeviceId)> fault;
        bool succeeds;
    };
    using hidsim::Family;
    auto silent = [](hidsim::DeviceId id) { hidsim::SetSilent(id, true); };
    auto wrongCode = [](hidsim::DeviceId id) { hidsim::SetWrongCode(id, true); };
    // Truncates the reply to the given length. 18 is one byte short of Zelk's 19, and 63 one short
    // of 64.
    auto cutTo = [](int length) { return [length](hidsim::DeviceId id) { hidsim::SetReplyLength(id, length); }; };
    auto writesFail = [](hidsim::DeviceId id) { hidsim::FailWrites(id, 10); };
    auto unplugged = [](hidsim::DeviceId id) { hidsim::Detach(id); };
    const Case cases[] = {
        {"zelk identity silent", Family::Zelk, Identity, silent, false},
        {"zelk identity wrong code", Family::Zelk, Identity, wrongCode, false},
        {"zelk identity short", Family::Zelk, Identity, cutTo(18), false},
        {"zelk identity not written", Family::Zelk, Identity, writesFail, false},
        {"zelk forces silent", Family::Zelk, Forces, silent, false},
        {"zelk forces wrong code is accepted", Family::Zelk, Forces, wrongCode, true},
        {"zelk forces short", Family::Zelk, Forces, cutTo(18), false},
        {"zelk forces not written", Family::Zelk, Forces, writesFail, false},
        {"zelk forces unplugged", Family::Zelk, Forces, unplugged, false},
        {"vorn identity silent", Family::Vorn, Identity, silent, false},
        {"vorn identity wrong code", Family::Vorn, Identity, wrongCode, false},
        {"vorn identity short", Family::Vorn, Identity, cutTo(63), false},
        {"vorn forces silent", Family::Vorn, Forces, silent, false},
        {"vorn forces wrong code", Family::Vorn, Forces, wrongCode, false},
        {"vorn forces cut after the code", Family::Vorn, Forces, cutTo(3), false},
        {"vorn forces cut before the trailing value", Family::Vorn, Forces, cutTo(56), false},
        {"vorn forces without the unused tail", Family::Vorn, Forces, cutTo(57), true},
        {"vorn forces not written", Family::Vorn, Forces, writesFail, false},
        {"vorn forces unplugged", Family::Vorn, Forces, unplugged, false},
        // An instrument that answers nothing is not identified, so it is never announced as
        // connected.
        {"quib identity silent", Family::Quib, Identity, silent, false},
        {"quib identity wrong code", Family::Quib, Identity, wrongCode, false},
        {"quib identity unplugged", Family::Quib, Identity, unplugged, false},
        {"quib forces silent", Family::Quib, Forces, silent, false},
        {"quib forces wrong code", Family::Quib, Forces, wrongCode, false},
        {"quib forces short", Family::Quib, Forces, cutTo(63), false},
        {"quib forces not written", Family::Quib, Forces, writesFail, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        hidsim::Reset();
        hidsim::SetReadWaitLimit(5); // silence is checked, not its length
        const auto id = hidsim::Attach(c.family);
        // Channel 0's 4.0 is what a successful read is checked for.
        hidsim::SetForces(id, {4.0f, 3.0f, 2.0f, 1.0f});
        std::shared_ptr<ISupportedDevices> model;
        switch (c.family)
        {
        case Family::Zelk:
            model = Opened<DeviceZelk>();
            break;
        case Family::Vorn:
            model = Opened<DeviceVorn>();
            break;
        case Family::Quib:
            model = Opened<DeviceQuib>();
            break;
        }
        std::string text;
        // A force exchange runs after a good identity, because the Vorn unit and the Quib channel
        // count come from it.
        if (c.exchange == Forces)
        {
            ASSERT_TRUE(model->ReadDeviceInfo(text));
        }
        // The fault is applied only after Open, and after the identity for force cases. That way
        // Find, Open and the identity are unaffected.
        c.fault(id);
        if (c.exchange == Identity)
        {
            EXPECT_EQ(c.succeeds, model->ReadDeviceInfo(text));
            // Identity cases only check the return value, since no status is involved.
            continue;
        }
        DeviceStatus status = MarkedStatus();
        // A copy of the marked status, compared byte for byte when the read fails.
        const DeviceStatus prepared = status;
        EXPECT_EQ(c.succeeds, model->ReadForces(status, true));
        if (c.succeeds)
            EXPECT_EQ(4.0f, status.forceMilliNewton[0][0]);
        else
            EXPECT_TRUE(SameBytes(prepared, status)) << "a failed read must not touch the status";
    }
}

TEST_F(InstrumentModelTest, VornInGramsIsConvertedToMilliNewton)
{
    const auto id = hidsim::Attach(hidsim::Family::Vorn);
    // Unit byte 0 means grams, so samples are stored as grams and converted to mN.
    hidsim::SetUnitByte(id, 0);
    hidsim::SetVornSamples(id, 0, 100.0f, {1, -1, 0, 2});
    // Channel 3: base -20.5 with delta -300 gives -320.5 g in slot 1.
    hidsim::SetVornSamples(id, 3, -20.5f, {-300, 300, 0, 0});
    // The auxiliary value and the trailing float pass through without unit conversion.
    hidsim::SetVornExtras(id, -7, 3.25f);
    auto vorn = Opened<DeviceVorn>();

    std::string text;
    ASSERT_TRUE(vorn->ReadDeviceInfo(text));
    EXPECT_FALSE(vorn->ReportsMilliNewton());
    EXPECT_EQ("SIM-VORN", text);

    DeviceStatus status;
    ASSERT_TRUE(vorn->ReadForces(status, true));
    const float grams[] = {100, 101, 99, 100, 102};
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_EQ(grams[k], status.forceGram[0][k]);
        EXPECT_EQ(MilliNewtons(grams[k]), status.forceMilliNewton[0][k]);
    }
    EXPECT_EQ(MilliNewtons(-320.5f), status.forceMilliNewton[3][0 + 1]);
    EXPECT_EQ(-7.0f, status.extraValue);
    EXPECT_EQ(3.25f, status.trailingValue);

    // A new identity in mN switches the unit back.
    hidsim::SetUnitByte(id, 1);
    ASSERT_TRUE(vorn->ReadDeviceInfo(text));
    ASSERT_TRUE(vorn->ReadForces(status, true));
    EXPECT_EQ(101.0f, status.forceMilliNewton[0][1]);
}

// The exchange reads exactly ten times; only good replies count, and the last one stands.
TEST_F(InstrumentModelTest, VornTakesAGoodReplyAmongItsTenReads)
{
    using hidsim::ReadStep;
    const auto id = hidsim::Attach(hidsim::Family::Vorn);
    hidsim::SetReadWaitLimit(5);
    hidsim::SetVornSamples(id, 2, 100.0f, {1, -1, 0, 2});
    auto vorn = Opened<DeviceVorn>();
    std::string text;
    ASSERT_TRUE(vorn->ReadDeviceInfo(text));

    // Only the third read is a normal reply. Error, short, wrong-code and time-out reads are
    // ignored, and the reads go on after the good one.
    const std::vector<ReadStep> onlyTheThird{ReadStep::Timeout, ReadStep::WrongCode, ReadStep::Normal,
                                             ReadStep::Error,   ReadStep::Short,     ReadStep::Timeout,
                                             ReadStep::Timeout, ReadStep::WrongCode, ReadStep::Timeout,
                                             ReadStep::Timeout};
    hidsim::ScriptReads(id, onlyTheThird);
    int reads = hidsim::GetActivity(id).reads;
    DeviceStatus status;
    ASSERT_TRUE(vorn->ReadForces(status, true));
    // Exactly ten reads are made whatever they return.
    EXPECT_EQ(10, hidsim::GetActivity(id).reads - reads);
    const float samples[] = {100, 101, 99, 100, 102};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(samples[k], status.forceMilliNewton[2][k]);

    // No read is normal, so the exchange fails and the marked status must stay byte-identical.
    std::vector<ReadStep> noneGood(10, ReadStep::Timeout);
    noneGood[4] = ReadStep::Short;
    noneGood[7] = ReadStep::WrongCode;
    hidsim::ScriptReads(id, noneGood);
    reads = hidsim::GetActivity(id).reads;
    DeviceStatus untouched = MarkedStatus();
    const DeviceStatus prepared = untouched;
    EXPECT_FALSE(vorn->ReadForces(untouched, true));
    EXPECT_EQ(10, hidsim::GetActivity(id).reads - reads);
    EXPECT_TRUE(SameBytes(prepared, untouched));
}

// Without sendRequest a Vorn still asks once after each Close.
TEST_F(InstrumentModelTest, VornRequestsOnceUntilClosed)
{
    const auto id = hidsim::Attach(hidsim::Family::Vorn);
    auto vorn = Opened<DeviceVorn>();
    std::string text;
    ASSERT_TRUE(vorn->ReadDeviceInfo(text));
    auto forceRequests = [id] {
        const auto requests = hidsim::GetActivity(id).requests;
        // Counts only force requests (0x7000), leaving out the identity request 0x7002.
        return std::count(requests.begin(), requests.end(), 0x7000);
    };

    DeviceStatus status;
    // The first read without sendRequest still sends one request. The second sends none yet
    // succeeds.
    EXPECT_TRUE(vorn->ReadForces(status, false));
    EXPECT_TRUE(vorn->ReadForces(status, false));
    EXPECT_EQ(1, forceRequests());
    // With sendRequest every call asks again.
    EXPECT_TRUE(vorn->ReadForces(status, true));
    EXPECT_EQ(2, forceRequests());

    EXPECT_EQ(1, vorn->Close());
    // Closing and reopening makes the next read without sendRequest send a request again.
    ASSERT_EQ(1, vorn->Open());
    EXPECT_TRUE(vorn->ReadForces(status, false));
    EXPECT_EQ(3, forceRequests());
}

TEST_F(InstrumentModelTest, QuibChannelCountFollowsItsModelCode)
{
    const struct
    {
        uint8_t code;
        int channels;
        int modelNumber;
    } cases[] = {{0x14, 1, 917}, {0x15, 2, 918}, {0x33, 0, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE("model code " + std::to_string(c.code));
        hidsim::Reset();
        const auto id = hidsim::Attach(hidsim::Family::Quib);
        hidsim::SetModelCode(id, c.code);
        hidsim::SetFirmwareVersion(id, 987);
        hidsim::SetVersion(id, 0x0102);
        hidsim::SetForces(id, {5.0f, 6.5f, 7.0f, 8.0f});
        auto quib = Opened<DeviceQuib>();
        // Before any identity the Quib reports one channel.
        EXPECT_EQ(1, quib->GetChannelCount()) << "before the identity";

        std::string text = "untouched";
        ASSERT_TRUE(quib->ReadDeviceInfo(text));
        // The Quib identity does not write the caller's text.
        EXPECT_EQ("untouched", text);
        EXPECT_EQ(c.channels, quib->GetChannelCount());
        EXPECT_EQ(c.modelNumber, quib->GetModelNumber());
        // The version text comes from firmware 987, while GetVersion comes from the value set
        // separately.
        EXPECT_EQ("9.87", quib->GetVersionText());
        EXPECT_EQ(0x0102, quib->GetVersion());

        DeviceStatus status;
        ASSERT_TRUE(quib->ReadForces(status, true));
        // status.channelCount follows the model, including 0 for an unknown code, while channel 1
        // is still decoded.
        EXPECT_EQ(static_cast<uint32_t>(c.channels), status.channelCount);
        EXPECT_EQ(5.0f, status.forceMilliNewton[0][4]);
        EXPECT_EQ(6.5f, status.forceMilliNewton[1][4]) << "channel 2 is decoded whatever the count";
        EXPECT_EQ(0.0f, status.forceMilliNewton[2][0]);
        EXPECT_EQ(0.0f, status.forceMilliNewton[3][0]);
    }
}

// An instrument that answers neither identity request is still identified when it answers a
// force request, and not when it answers nothing at all; a later identity whose model step fails
// keeps what the earlier one learnt.
TEST_F(InstrumentModelTest, QuibIdentityTakesAnyAnswer)
{
    const auto id = hidsim::Attach(hidsim::Family::Quib);
    hidsim::SetReadWaitLimit(5);
    // With all three requests unanswered, the identity tries 0x6002, 0x6028 and then the force
    // request 0x6000 before it fails.
    hidsim::SetUnanswered(id, 0x6002, true);
    hidsim::SetUnanswered(id, 0x6028, true);
    hidsim::SetUnanswered(id, 0x6000, true);
    auto quib = Opened<DeviceQuib>();
    std::string text;
    EXPECT_FALSE(quib->ReadDeviceInfo(text));
    EXPECT_EQ((std::vector<uint16_t>{0x6002, 0x6028, 0x6000}), hidsim::GetActivity(id).requests);

    // Answering the force request alone is enough. The channel count keeps its default of 1 and
    // the model number stays 0.
    hidsim::SetUnanswered(id, 0x6000, false);
    EXPECT_TRUE(quib->ReadDeviceInfo(text));
    EXPECT_EQ(1, quib->GetChannelCount());
    EXPECT_EQ(0, quib->GetModelNumber());
    EXPECT_TRUE(quib->ReportsMilliNewton());
    DeviceStatus status;
    ASSERT_TRUE(quib->ReadForces(status, true));
    EXPECT_EQ(1u, status.channelCount);
    EXPECT_EQ(1, status.reportsMilliNewton);

    // Now the model request is answered with 0x15, which gives two channels.
    hidsim::SetUnanswered(id, 0x6028, false);
    hidsim::SetModelCode(id, 0x15);
    ASSERT_TRUE(quib->ReadDeviceInfo(text));
    EXPECT_EQ(2, quib->GetChannelCount());
    // The model step fails again, but the count, model number and version text learnt earlier are
    // kept.
    hidsim::SetUnanswered(id, 0x6028, true);
    ASSERT_TRUE(quib->ReadDeviceInfo(text));
    EXPECT_EQ(2, quib->GetChannelCount());
    EXPECT_EQ(918, quib->GetModelNumber());
    EXPECT_EQ("1.5", quib->GetVersionText());
}

} // namespace
