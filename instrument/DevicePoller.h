#pragma once

#include "instrument/Async.h"
#include "instrument/DeviceUpdate.h"
#include "instrument/PublishSubscribe.h"

#include <memory>

// The polling loop: looks for a supported instrument about once a second (families in the order
// Zelk, Vorn, Quib), opens and identifies the first one found, then reads its forces at the
// model's poll interval, and publishes every connect, disconnect and force result on its own
// publisher, on the thread that runs it. Every wait, the instrument's replies included, ends
// soon after the stop event is set; the loop then ends without publishing anything more.
//
//     DevicePoller poller;                          // the pool's stop event
//     poller.GetPublisher().Subscribe(subscriber);
//     poller.Run();                                 // returns once the stop event is set
class DevicePoller
{
public:
    explicit DevicePoller(std::shared_ptr<dc::async::Event> stopEvent = dc::async::GetStopEvent());
    DevicePoller(const DevicePoller&) = delete;
    DevicePoller& operator=(const DevicePoller&) = delete;

    Qel::PublishSubscribe::Publisher<DeviceUpdate>& GetPublisher() { return m_publisher; }

    void Run();

    // Wait before the first scan, between scans that found nothing, and after any failure.
    static constexpr int kScanIntervalMs = 1000;

    // Divides every wait of every loop (scan and poll intervals; at least 1 ms remains) so that a
    // test can run thousands of poll cycles in seconds. 1, the default, is the program's pace.
    static void SetWaitDivisor(int divisor);

private:
    // Sets what every publish starts from; leaves trailingValue, reportsMilliNewton and
    // statusParameter as the previous publish left them.
    static void Prepare(DeviceUpdate& update);
    // Waits on the stop event for the (divided) time; returns whether it is set.
    bool Wait(int milliseconds);
    bool Stopped();

    Qel::PublishSubscribe::Publisher<DeviceUpdate> m_publisher;
    std::shared_ptr<dc::async::Event> m_stopEvent;
};
