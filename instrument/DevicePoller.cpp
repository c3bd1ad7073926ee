#include "instrument/DevicePoller.h"

#include "instrument/DeviceQuib.h"
#include "instrument/DeviceVorn.h"
#include "instrument/DeviceZelk.h"
#include "instrument/USBDeviceComm.h"

#include <algorithm>
#include <atomic>
#include <list>
#include <string>

namespace
{
std::atomic<int> g_waitDivisor{1};

// A model whose exchanges end as soon as the loop is told to stop.
template <class Model>
std::shared_ptr<ISupportedDevices> MakeModel(const std::shared_ptr<dc::async::Event>& stopEvent)
{
    auto model = std::make_shared<Model>();
    model->SetStopEvent(stopEvent);
    return model;
}
} // namespace

void DevicePoller::SetWaitDivisor(int divisor)
{
    g_waitDivisor = std::max(1, divisor);
}

bool DevicePoller::Wait(int milliseconds)
{
    const int divisor = g_waitDivisor;
    return m_stopEvent->WaitFor(divisor == 1 ? milliseconds : std::max(1, milliseconds / divisor));
}

bool DevicePoller::Stopped()
{
    return m_stopEvent->WaitFor(0);
}

DevicePoller::DevicePoller(std::shared_ptr<dc::async::Event> stopEvent) : m_stopEvent(std::move(stopEvent))
{
}

void DevicePoller::Prepare(DeviceUpdate& update)
{
    DeviceStatus& status = update.status;
    status.channelCount = 4;
    status.samplesPerChannel = 5;
    status.extraValue = 0.0f;
    for (std::size_t channel = 0; channel < DeviceStatus::MaxChannels; ++channel)
    {
        for (std::size_t sample = 0; sample < DeviceStatus::MaxSamples; ++sample)
        {
            status.forceMilliNewton[channel][sample] = 0.0f;
            status.forceGram[channel][sample] = 0.0f;
        }
    }
}

void DevicePoller::Run()
{
    // Never opened: keeps hidapi initialised on this thread until the loop ends.
    Qel::USB::USBDeviceComm library;

    DeviceUpdate update;
    Prepare(update);
    update.type = DeviceUpdateType::Disconnected;
    update.status.reportsMilliNewton = 1;
    m_publisher.Publish(update);
    if (Wait(kScanIntervalMs))
        return;

    // Declared after the library object so that they are destroyed first, also when a
    // subscriber's exception leaves the loop.
    const std::list<std::shared_ptr<ISupportedDevices>> models{
        MakeModel<DeviceZelk>(m_stopEvent), MakeModel<DeviceVorn>(m_stopEvent), MakeModel<DeviceQuib>(m_stopEvent)};
    bool unitMilliNewton = true;
    bool noRequest = false;
    std::shared_ptr<ISupportedDevices> current;

    for (;;)
    {
        if (!current)
        {
            for (const auto& model : models)
            {
                if (model->Find())
                {
                    current = model;
                    break;
                }
            }
        }

        int waitMs = kScanIntervalMs;
        if (current && !current->IsOpen())
        {
            if (!current->Open())
            {
                // Retry soon, but scan again first: an instrument that was unplugged and plugged
                // back in may come back under another path, which the remembered one never finds.
                waitMs = current->GetPollInterval();
                current.reset();
            }
            else
            {
                std::string text;
                const bool identified = current->ReadDeviceInfo(text);
                if (!identified && Stopped())
                    break; // cut short by the stop: it tells nothing about the instrument
                if (identified)
                {
                    unitMilliNewton = current->ReportsMilliNewton();
                    noRequest = current->IsContinuousMode();
                    Prepare(update);
                    update.type = DeviceUpdateType::Connected;
                    update.status.reportsMilliNewton = unitMilliNewton ? 1 : 0;
                    m_publisher.Publish(update);
                }
                else
                {
                    Prepare(update);
                    update.type = DeviceUpdateType::Disconnected;
                    update.status.reportsMilliNewton = unitMilliNewton ? 1 : 0;
                    m_publisher.Publish(update);
                    current->Close();
                    current.reset();
                }
            }
        }

        // The first force read follows the identity at once.
        if (current && current->IsOpen())
        {
            Prepare(update);
            update.type = DeviceUpdateType::Filling;
            update.status.statusParameter = static_cast<uint32_t>(current->GetStatusParameter());
            const bool read = current->ReadForces(update.status, !noRequest);
            if (!read && Stopped())
                break;
            if (read)
            {
                update.type = DeviceUpdateType::Forces;
                m_publisher.Publish(update);
                waitMs = current->GetPollInterval();
            }
            else
            {
                update.type = DeviceUpdateType::Disconnected;
                m_publisher.Publish(update);
                current->Close();
                current.reset();
            }
        }

        if (Wait(waitMs))
            break;
    }
}
