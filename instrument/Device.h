#pragma once

#include "instrument/Async.h"
#include "instrument/DeviceUpdate.h"
#include "instrument/PublishSubscribe.h"
#include "instrument/Singleton.h"

#include <memory>

class DeviceConnectionSubscriber;

// The program's single point of contact with the instrument: owns the publisher every window
// subscribes to and starts the polling loop on the task pool. Everything the loop publishes
// reaches the subscribers on the polling thread.
//
//     Device::Instance()->GetPublisher().Subscribe(subscriber); // from any thread
class Device : public Qel::CSingleton<Device, Device>
{
public:
    virtual ~Device();

    Qel::PublishSubscribe::Publisher<DeviceUpdate>& GetPublisher() { return m_publisher; }

    // Starts the polling loop as a pool task and publishes Disconnected on the calling thread.
    // Called once, by the device task; later calls do nothing.
    void OnInit();
    // One step of the device task's idle loop: nothing to do, so it always goes on.
    bool Process();
    // Milliseconds the device task waits on the stop event between two Process calls.
    int GetProcessInterval() const;

private:
    friend class Qel::CSingleton<Device, Device>;
    Device();

    Qel::PublishSubscribe::Publisher<DeviceUpdate> m_publisher;
    dc::async::TaskHandle m_pollTask;
    std::shared_ptr<DeviceConnectionSubscriber> m_connectionSubscriber;
};

// Forwards what the polling loop publishes to the Device's publisher, on the polling thread.
class DeviceConnectionSubscriber final : public Qel::PublishSubscribe::Subscriber<DeviceUpdate>
{
public:
    explicit DeviceConnectionSubscriber(Device* device) : m_device(device) {}

    void Update(const DeviceUpdate& update) override;

private:
    Device* m_device; // the singleton, which outlives every subscriber
};
