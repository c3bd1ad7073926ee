#pragma once

#include "instrument/DeviceUpdate.h"
#include "instrument/PublishSubscribe.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Records every DeviceUpdate it is given, with the time and thread of the call, and lets a test
// wait (with a time-out) until the records satisfy a condition.
class UpdateRecorder final : public Qel::PublishSubscribe::Subscriber<DeviceUpdate>
{
public:
    struct Record
    {
        DeviceUpdate update;
        std::chrono::steady_clock::time_point when;
        std::thread::id thread;
    };

    // Called on the publishing thread after the update is recorded.
    std::function<void(const DeviceUpdate&)> onUpdate;

    void Update(const DeviceUpdate& update) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_records.push_back({update, std::chrono::steady_clock::now(), std::this_thread::get_id()});
        }
        m_changed.notify_all();
        if (onUpdate)
            onUpdate(update);
    }

    std::vector<Record> Records() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_records;
    }

    std::vector<DeviceUpdateType> Types() const
    {
        std::vector<DeviceUpdateType> types;
        for (const Record& record : Records())
            types.push_back(record.update.type);
        return types;
    }

    std::size_t Count(DeviceUpdateType type) const
    {
        std::size_t count = 0;
        for (const Record& record : Records())
            count += record.update.type == type ? 1 : 0;
        return count;
    }

    // Waits until condition(records) holds; false when the time-out passed first.
    bool WaitUntil(const std::function<bool(const std::vector<Record>&)>& condition,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10)) const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return condition(m_records); });
    }

    bool WaitForCount(DeviceUpdateType type, std::size_t count,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) const
    {
        return WaitUntil(
            [&](const std::vector<Record>& records) {
                std::size_t seen = 0;
                for (const Record& record : records)
                    seen += record.update.type == type ? 1 : 0;
                return seen >= count;
            },
            timeout);
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Record> m_records;
};
