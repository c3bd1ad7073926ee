// The report cursor and the HID connection, against the simulated instruments.
#include "HidSimulator.h"
#include "instrument/USBDeviceComm.h"
#include "instrument/USBPacket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace
{

TEST(USBPacketTest, FieldsAreBigEndianAndFollowOneAnother)
{
    uint8_t report[Report::kBufferSize] = {1, 0x70, 0x02, 0xFF, 0xFE, 0x12, 0x34, 0x3F, 0x80, 0x00, 0x00,
                                           0xC0, 0x49, 0x0F, 0xDB};
    USBPacket packet(report);
    EXPECT_EQ(0x7002, packet.GetCommand());

    // A 16-bit field and then two bytes in one chained expression: three consecutive fields,
    // the first of them at byte 3 (a cursor that started at byte 0 or read little-endian fails).
    uint16_t signedField = 0;
    uint8_t first = 0, second = 0;
    packet.ReadU16(signedField).ReadU8(first).ReadU8(second);
    EXPECT_EQ(-2, static_cast<int16_t>(signedField));
    EXPECT_EQ(0x12, first);
    EXPECT_EQ(0x34, second);

    float one = 0.0f, minusPi = 0.0f;
    packet.ReadFloat(one).ReadFloat(minusPi);
    EXPECT_EQ(1.0f, one);
    EXPECT_EQ(-3.14159274f, minusPi);
    EXPECT_EQ(12, packet.GetPosition());

    uint16_t again = 0;
    packet.MoveTo(5).ReadU16(again);
    EXPECT_EQ(0x1234, again);
}

TEST(USBPacketTest, SetCommandWritesOnlyTheCodeBytes)
{
    uint8_t report[Report::kBufferSize];
    std::memset(report, 0xAA, sizeof report);
    Report::Clear(report);
    EXPECT_EQ(1, report[0]);
    for (int i = 1; i < Report::kBufferSize; ++i)
        ASSERT_EQ(0, report[i]) << "byte " << i;

    USBPacket packet(report);
    packet.SetCommand(0x6028);
    EXPECT_EQ(0x60, report[1]);
    EXPECT_EQ(0x28, report[2]);
    EXPECT_EQ(0, report[3]);
    EXPECT_EQ(0, packet.GetPosition());
    EXPECT_EQ(0x6028, packet.GetCommand());
}

class USBDeviceCommTest : public testing::Test
{
protected:
    void SetUp() override { hidsim::Reset(); }
    void TearDown() override { hidsim::Reset(); }

    static std::vector<uint8_t> Request(uint16_t code, std::size_t length)
    {
        std::vector<uint8_t> report(Report::kBufferSize, 0);
        report[0] = Report::kReportId;
        USBPacket(report.data()).SetCommand(code);
        report.resize(length);
        return report;
    }
};

// The write retry rule: a 0 from hid_write is tried again at once, ten attempts at most; any
// other result ends the attempts.
TEST_F(USBDeviceCommTest, WriteRetriesWhileHidWriteReturnsZero)
{
    struct Case
    {
        int zeros;         // hid_write returns 0 this many times first
        int expectResult;  // of Write
        int expectAttempts;
    };
    const Case cases[] = {
        {0, 19, 1}, {2, 19, 3}, {9, 19, 10}, {10, 0, 10}, {25, 0, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("zeros " + std::to_string(c.zeros));
        hidsim::Reset();
        const auto zelk = hidsim::Attach(hidsim::Family::Zelk);
        Qel::USB::USBDeviceComm connection;
        connection.SetPath(hidsim::PathOf(zelk));
        ASSERT_TRUE(connection.Open());
        hidsim::FailWrites(zelk, c.zeros);
        const auto request = Request(0x7000, 19);
        EXPECT_EQ(c.expectResult, connection.Write(request.data(), 19));
        EXPECT_EQ(c.expectAttempts, hidsim::GetActivity(zelk).writes);
    }
}

// An error is returned at once, not retried.
TEST_F(USBDeviceCommTest, WriteErrorIsNotRetried)
{
    const auto zelk = hidsim::Attach(hidsim::Family::Zelk);
    Qel::USB::USBDeviceComm connection;
    connection.SetPath(hidsim::PathOf(zelk));
    ASSERT_TRUE(connection.Open());
    hidsim::Detach(zelk);
    const auto request = Request(0x7000, 19);
    EXPECT_EQ(-1, connection.Write(request.data(), 19));
    EXPECT_EQ(1, hidsim::GetActivity(zelk).writes);
}

TEST_F(USBDeviceCommTest, EnumerateAppendsPathsInEnumerationOrder)
{
    std::vector<std::string> paths{"kept"};
    EXPECT_EQ(1, Qel::USB::USBDeviceComm::Enumerate(0x0483, 0x5E91, paths)) << "nothing attached";
    EXPECT_EQ(std::vector<std::string>{"kept"}, paths);

    const auto first = hidsim::Attach(hidsim::Family::Zelk);
    hidsim::Attach(hidsim::Family::Vorn);
    const auto second = hidsim::Attach(hidsim::Family::Zelk);
    paths.clear();
    EXPECT_EQ(2, Qel::USB::USBDeviceComm::Enumerate(0x0483, 0x5E91, paths));
    EXPECT_EQ((std::vector<std::string>{hidsim::PathOf(first), hidsim::PathOf(second)}), paths);

    paths.clear();
    EXPECT_EQ(0, Qel::USB::USBDeviceComm::Enumerate(0x0484, 0x5E91, paths)) << "another vendor";
}

TEST_F(USBDeviceCommTest, OpenSetPathAndCloseKeepTheHandleStraight)
{
    const auto zelk = hidsim::Attach(hidsim::Family::Zelk);
    {
        Qel::USB::USBDeviceComm connection;
        EXPECT_FALSE(connection.IsOpen());
        EXPECT_FALSE(connection.Open()) << "no path yet";

        connection.SetPath(hidsim::PathOf(zelk));
        EXPECT_TRUE(connection.Open());
        EXPECT_TRUE(connection.IsOpen());
        EXPECT_TRUE(connection.Open()) << "opening again must not leak the first handle";
        EXPECT_EQ(1, hidsim::OpenHandleCount(zelk));

        // A new path closes the open handle.
        connection.SetPath(hidsim::PathOf(zelk));
        EXPECT_FALSE(connection.IsOpen());
        EXPECT_EQ(0, hidsim::OpenHandleCount(zelk));
        EXPECT_TRUE(connection.Close()) << "closing a closed connection";

        hidsim::SetOpenFails(zelk, true);
        EXPECT_FALSE(connection.Open());
        EXPECT_FALSE(connection.IsOpen());
        hidsim::SetOpenFails(zelk, false);
        EXPECT_TRUE(connection.Open());
    }
    // The destructor closes what is open.
    EXPECT_EQ(0, hidsim::OpenHandleCount(zelk));
}

TEST_F(USBDeviceCommTest, EveryConnectionInitialisesAndEndsTheLibrary)
{
    {
        Qel::USB::USBDeviceComm first;
        Qel::USB::USBDeviceComm second;
        EXPECT_EQ(2, hidsim::GetLibraryActivity().inits);
        EXPECT_EQ(0, hidsim::GetLibraryActivity().exits);
    }
    EXPECT_EQ(2, hidsim::GetLibraryActivity().exits);
}

TEST_F(USBDeviceCommTest, ReadReturnsBytesZeroOnTimeOutAndMinusOneOnError)
{
    const auto zelk = hidsim::Attach(hidsim::Family::Zelk);
    Qel::USB::USBDeviceComm connection;
    uint8_t buffer[Report::kBufferSize] = {};
    EXPECT_EQ(-1, connection.Read(buffer, 19, 10)) << "a closed connection must not reach hidapi";
    EXPECT_EQ(-1, connection.Write(buffer, 19));

    connection.SetPath(hidsim::PathOf(zelk));
    ASSERT_TRUE(connection.Open());

    // Nothing asked: the read waits for its time-out and returns 0.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(0, connection.Read(buffer, 19, 60));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(55));

    const auto request = Request(0x7002, 19);
    ASSERT_EQ(19, connection.Write(request.data(), 19));
    EXPECT_EQ(5, connection.Read(buffer, 5, 100)) << "at most the length asked for";
    EXPECT_EQ(0x7002, USBPacket(buffer).GetCommand());

    hidsim::Detach(zelk);
    EXPECT_EQ(-1, connection.Read(buffer, 19, 1000));
}

// An unplug while a read waits ends the wait with an error instead of the full time-out.
TEST_F(USBDeviceCommTest, UnplugWakesAWaitingRead)
{
    const auto zelk = hidsim::Attach(hidsim::Family::Zelk);
    Qel::USB::USBDeviceComm connection;
    connection.SetPath(hidsim::PathOf(zelk));
    ASSERT_TRUE(connection.Open());

    std::thread unplug([zelk] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        hidsim::Detach(zelk);
    });
    uint8_t buffer[Report::kBufferSize] = {};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(-1, connection.Read(buffer, 19, 20000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    unplug.join();
}

// hidapi's own wait cannot be cut short, yet a silent instrument must not keep the program from
// ending. With a stop event the read still ends at once with a reply, waiting or arriving while it
// waits, and the time-out still runs out; the event ends it soon after it is set, as a time-out.
// How the wait is cut up is the transport's own affair.
TEST_F(USBDeviceCommTest, StopEventEndsAWaitingRead)
{
    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;
    const auto zelk = hidsim::Attach(hidsim::Family::Zelk);
    Qel::USB::USBDeviceComm connection;
    connection.SetPath(hidsim::PathOf(zelk));
    ASSERT_TRUE(connection.Open());
    connection.SetStopEvent(std::make_shared<dc::async::Event>());
    uint8_t buffer[Report::kBufferSize] = {};

    const auto request = Request(0x7002, 19);
    ASSERT_EQ(19, connection.Write(request.data(), 19));
    auto start = Clock::now();
    EXPECT_EQ(19, connection.Read(buffer, 19, 10000));
    EXPECT_LT(Clock::now() - start, 500ms) << "a waiting reply ends the read at once";
    EXPECT_EQ(0x7002, USBPacket(buffer).GetCommand());

    // The request goes out while the read waits: its reply ends the read when it comes.
    std::atomic<Clock::time_point> written{Clock::time_point::max()};
    std::thread writer([&] {
        std::this_thread::sleep_for(100ms);
        written = Clock::now();
        EXPECT_EQ(19, connection.Write(request.data(), 19));
    });
    EXPECT_EQ(19, connection.Read(buffer, 19, 10000));
    const auto replied = Clock::now();
    writer.join();
    EXPECT_GE(replied, written.load()) << "no reply before the request";
    EXPECT_LT(replied - written.load(), 500ms) << "a reply arriving during the wait ends the read at once";
    EXPECT_EQ(0x7002, USBPacket(buffer).GetCommand());

    start = Clock::now();
    EXPECT_EQ(0, connection.Read(buffer, 19, 50));
    EXPECT_GE(Clock::now() - start, 45ms);
    EXPECT_LT(Clock::now() - start, 1s) << "the time-out runs out, not much later";

    // A long time-out and none at all; the event stays set once set, so each gets its own.
    for (const int timeoutMs : {10000, -1})
    {
        SCOPED_TRACE(timeoutMs);
        const auto event = std::make_shared<dc::async::Event>();
        connection.SetStopEvent(event);
        std::atomic<Clock::time_point> stopped{Clock::time_point::max()};
        std::thread stopper([&] {
            std::this_thread::sleep_for(100ms);
            stopped = Clock::now();
            event->Set();
        });
        EXPECT_EQ(0, connection.Read(buffer, 19, timeoutMs));
        const auto ended = Clock::now();
        stopper.join();
        EXPECT_GE(ended, stopped.load()) << "the read waits until the stop";
        EXPECT_LT(ended - stopped.load(), 500ms) << "the read ends soon after the stop";
    }
}

} // namespace
