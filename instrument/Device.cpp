/*
 * Starts the instrument's polling loop on a pool worker and passes every update it reports on
 * through the device's own publisher, by way of a subscriber object shared with that loop.
 */
#include "instrument/Device.h"

#include "instrument/DevicePoller.h"

namespace
{
constexpr int kProcessIntervalMs = 5;
}

Device::Device() = default;

Device::~Device() = default;

void Device::OnInit()
{
    if (m_pollTask.IsValid())
        return; // a second loop would fight the first over the instrument

    m_connectionSubscriber = std::make_shared<DeviceConnectionSubscriber>(this);
    // The worker captures its own reference to the subscriber.
    std::shared_ptr<DeviceConnectionSubscriber> subscriber = m_connectionSubscriber;
    m_pollTask = dc::async::Run(
        [subscriber] {
            DevicePoller poller;
            poller.GetPublisher().Subscribe(subscriber);
            poller.Run();
        },
        {});

    // A Disconnected update goes out at once, before the poller reports anything.
    DeviceUpdate update;
    update.type = DeviceUpdateType::Disconnected;
    update.status.reportsMilliNewton = 1;
    m_publisher.Publish(update);
}

bool Device::Process()
{
    return true;
}

int Device::GetProcessInterval() const
{
    return kProcessIntervalMs;
}

void DeviceConnectionSubscriber::Update(const DeviceUpdate& update)
{
    m_device->GetPublisher().Publish(update);
}
