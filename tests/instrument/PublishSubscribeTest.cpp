// Device update record and the publish/subscribe mechanism.
#include "instrument/DeviceUpdate.h"
#include "instrument/PublishSubscribe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using Qel::PublishSubscribe::FunctionSubscriber;
using Qel::PublishSubscribe::Publisher;
using Qel::PublishSubscribe::Subscriber;

namespace
{
using Sub = FunctionSubscriber<DeviceUpdate>;

// Records which subscribers were called, in order.
struct CallLog
{
    std::vector<std::string> calls;

    std::shared_ptr<Sub> Make(const std::string& name)
    {
        return std::make_shared<Sub>([this, name](const DeviceUpdate&) { calls.push_back(name); });
    }
};

DeviceUpdate MakeUpdate(DeviceUpdateType type, float force0)
{
    DeviceUpdate update;
    update.type = type;
    update.status.forceMilliNewton[0][0] = force0;
    return update;
}
} // namespace

// A consumer that reads a fresh record relies on these defaults; the packed layout is what the
// models fill field by field.
TEST(DeviceUpdateTest, FreshRecordHoldsDefaultsAndPackedLayout)
{
    const DeviceUpdate update;
    EXPECT_EQ(update.type, DeviceUpdateType::Filling);
    const DeviceStatus& s = update.status;
    EXPECT_EQ(s.channelCount, 4u);
    EXPECT_EQ(s.samplesPerChannel, 5u);
    EXPECT_EQ(s.extraValue, 0.0f);
    EXPECT_EQ(s.trailingValue, 0.0f);
    EXPECT_EQ(s.reportsMilliNewton, 0u);
    const uint32_t statusParameter = s.statusParameter;
    EXPECT_EQ(statusParameter, 0u);
    for (std::size_t c = 0; c < DeviceStatus::MaxChannels; ++c)
        for (std::size_t i = 0; i < DeviceStatus::MaxSamples; ++i)
        {
            EXPECT_EQ(s.forceMilliNewton[c][i], 0.0f) << c << "," << i;
            EXPECT_EQ(s.forceGram[c][i], 0.0f) << c << "," << i;
        }

    struct
    {
        const char* field;
        std::size_t offset;
        std::size_t expected;
    } const layout[] = {
        {"channelCount", offsetof(DeviceStatus, channelCount), 0},
        {"samplesPerChannel", offsetof(DeviceStatus, samplesPerChannel), 4},
        {"extraValue", offsetof(DeviceStatus, extraValue), 8},
        {"forceMilliNewton", offsetof(DeviceStatus, forceMilliNewton), 12},
        {"forceGram", offsetof(DeviceStatus, forceGram), 92},
        {"trailingValue", offsetof(DeviceStatus, trailingValue), 172},
        {"reportsMilliNewton", offsetof(DeviceStatus, reportsMilliNewton), 176},
        {"statusParameter", offsetof(DeviceStatus, statusParameter), 177},
    };
    for (const auto& row : layout)
        EXPECT_EQ(row.offset, row.expected) << row.field;
    EXPECT_EQ(sizeof(DeviceStatus), 181u);
    EXPECT_EQ(sizeof(DeviceUpdateType), 4u);
}

TEST(PublisherTest, DeliversToLiveSubscribersInOrderTwiceForDoubleSubscription)
{
    Publisher<DeviceUpdate> publisher;
    CallLog log;
    publisher.Publish(DeviceUpdate()); // no subscribers: nothing to call, nothing breaks

    auto a = log.Make("a");
    auto b = log.Make("b");
    publisher.Subscribe(a);
    publisher.Subscribe(b);
    publisher.Subscribe(a); // no duplicate check: a is called twice
    publisher.Publish(DeviceUpdate());
    EXPECT_EQ(log.calls, (std::vector<std::string>{"a", "b", "a"}));
}

// The publisher must hold subscribers weakly: releasing one is how it unsubscribes, and its
// entry must not pile up in the list.
TEST(PublisherTest, ReleasedSubscriberIsNotCalledAndItsEntryIsPruned)
{
    Publisher<DeviceUpdate> publisher;
    CallLog log;
    auto a = log.Make("a");
    auto b = log.Make("b");
    auto c = log.Make("c");
    std::weak_ptr<Sub> watchB = b;
    for (const auto& s : {a, b, c})
        publisher.Subscribe(s);

    b.reset();
    EXPECT_TRUE(watchB.expired()) << "the publisher kept a strong reference";
    EXPECT_EQ(publisher.GetEntryCount(), 3u);
    publisher.Publish(DeviceUpdate());
    EXPECT_EQ(log.calls, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(publisher.GetEntryCount(), 2u);

    // Subscribe with an empty pointer only prunes, keeping the order of the live ones.
    a.reset();
    publisher.Subscribe(nullptr);
    EXPECT_EQ(publisher.GetEntryCount(), 1u);
    log.calls.clear();
    auto d = log.Make("d");
    publisher.Subscribe(d);
    publisher.Publish(DeviceUpdate());
    EXPECT_EQ(log.calls, (std::vector<std::string>{"c", "d"}));
}

// Publish must not hold its lock while subscribers run: an Update that subscribes would
// deadlock. Subscribers added or released during a pass take effect as the rules say.
TEST(PublisherTest, UpdateMaySubscribeAndReleaseWithoutDeadlock)
{
    Publisher<DeviceUpdate> publisher;
    CallLog log;
    auto late = log.Make("late");
    auto victim = log.Make("victim");
    bool firstPass = true;
    auto first = std::make_shared<Sub>([&](const DeviceUpdate&) {
        log.calls.push_back("first");
        if (firstPass)
        {
            firstPass = false;
            publisher.Subscribe(late); // called from the next Publish on
            victim.reset();            // released before it is reached: not called
        }
    });
    publisher.Subscribe(first);
    publisher.Subscribe(victim);

    publisher.Publish(DeviceUpdate());
    EXPECT_EQ(log.calls, (std::vector<std::string>{"first"}));
    log.calls.clear();
    publisher.Publish(DeviceUpdate());
    EXPECT_EQ(log.calls, (std::vector<std::string>{"first", "late"}));
    EXPECT_EQ(publisher.GetEntryCount(), 2u);
}

// A subscriber whose owner releases it during its own Update must live until the call returns
// (the publisher holds a strong reference for the call).
TEST(PublisherTest, SubscriberReleasedDuringItsOwnUpdateLivesUntilItReturns)
{
    struct SelfReleasing final : Subscriber<DeviceUpdate>
    {
        std::shared_ptr<SelfReleasing>* owner = nullptr;
        bool* destroyed = nullptr;
        bool* aliveAfterReleaseOut = nullptr;
        ~SelfReleasing() { *destroyed = true; }
        void Update(const DeviceUpdate&) override
        {
            owner->reset();
            *aliveAfterReleaseOut = !*destroyed;
        }
    };
    bool destroyed = false;
    bool aliveAfterRelease = false;
    auto sub = std::make_shared<SelfReleasing>();
    sub->owner = &sub;
    sub->destroyed = &destroyed;
    sub->aliveAfterReleaseOut = &aliveAfterRelease;

    Publisher<DeviceUpdate> publisher;
    publisher.Subscribe(sub);
    publisher.Publish(DeviceUpdate());
    EXPECT_TRUE(aliveAfterRelease);
    EXPECT_TRUE(destroyed);
    publisher.Publish(DeviceUpdate());
    EXPECT_EQ(publisher.GetEntryCount(), 0u);
}

// Every subscriber must see the record as it was published, even when the publisher's own
// record changes during the pass (the polling loop reuses one record).
TEST(PublisherTest, SubscribersSeeAStableCopyOfTheRecord)
{
    Publisher<DeviceUpdate> publisher;
    DeviceUpdate record = MakeUpdate(DeviceUpdateType::Forces, 1.5f);
    std::vector<float> seen;
    auto changer = std::make_shared<Sub>([&](const DeviceUpdate& u) {
        seen.push_back(u.status.forceMilliNewton[0][0]);
        record.status.forceMilliNewton[0][0] = 99.0f;
        record.type = DeviceUpdateType::Disconnected;
    });
    DeviceUpdateType secondType = DeviceUpdateType::Filling;
    auto reader = std::make_shared<Sub>([&](const DeviceUpdate& u) {
        seen.push_back(u.status.forceMilliNewton[0][0]);
        secondType = u.type;
    });
    publisher.Subscribe(changer);
    publisher.Subscribe(reader);
    publisher.Publish(record);
    EXPECT_EQ(seen, (std::vector<float>{1.5f, 1.5f}));
    EXPECT_EQ(secondType, DeviceUpdateType::Forces);
}

TEST(PublisherTest, EmptyFunctionSubscriberDoesNothing)
{
    Publisher<DeviceUpdate> publisher;
    auto empty = std::make_shared<Sub>(Sub::Function());
    CallLog log;
    auto after = log.Make("after");
    publisher.Subscribe(empty);
    publisher.Subscribe(after);
    EXPECT_NO_THROW(publisher.Publish(DeviceUpdate()));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"after"}));
    EXPECT_EQ(publisher.GetEntryCount(), 2u);
}

// An exception from a subscriber reaches the caller of Publish; later subscribers miss that
// update and the list is left as it was; the publisher still works afterwards.
TEST(PublisherTest, ThrowingSubscriberStopsThePassAndReachesTheCaller)
{
    Publisher<DeviceUpdate> publisher;
    CallLog log;
    auto dead = log.Make("dead");
    bool throwNow = true;
    auto thrower = std::make_shared<Sub>([&](const DeviceUpdate&) {
        log.calls.push_back("thrower");
        if (throwNow)
            throw std::runtime_error("subscriber failed");
    });
    auto after = log.Make("after");
    publisher.Subscribe(dead);
    publisher.Subscribe(thrower);
    publisher.Subscribe(after);
    dead.reset();

    EXPECT_THROW(publisher.Publish(DeviceUpdate()), std::runtime_error);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"thrower"}));
    EXPECT_EQ(publisher.GetEntryCount(), 3u) << "no pruning after an exception";

    throwNow = false;
    log.calls.clear();
    publisher.Publish(DeviceUpdate());
    EXPECT_EQ(log.calls, (std::vector<std::string>{"thrower", "after"}));
    EXPECT_EQ(publisher.GetEntryCount(), 2u);
}

// Subscribing from several threads at once (main window, reading tasks, polling thread) must
// lose no subscription, also while another thread publishes and prunes.
TEST(PublisherTest, ConcurrentSubscribesAllEndUpInTheList)
{
    constexpr int kThreads = 6;
    constexpr int kPerThread = 50;
    Publisher<DeviceUpdate> publisher;
    std::atomic<int> calls{0};
    std::vector<std::vector<std::shared_ptr<Sub>>> owned(kThreads);
    std::atomic<bool> publishing{true};

    // Short-lived subscribers released at once give the publishing thread dead entries to prune.
    std::thread publisherThread([&] {
        while (publishing.load())
        {
            publisher.Publish(DeviceUpdate());
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
            {
                auto keep = std::make_shared<Sub>([&calls](const DeviceUpdate&) { ++calls; });
                publisher.Subscribe(keep);
                owned[t].push_back(keep);
                publisher.Subscribe(std::make_shared<Sub>(Sub::Function()));
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    publishing = false;
    publisherThread.join();

    publisher.Subscribe(nullptr);
    EXPECT_EQ(publisher.GetEntryCount(), static_cast<std::size_t>(kThreads * kPerThread));
    calls = 0;
    publisher.Publish(DeviceUpdate());
    EXPECT_EQ(calls.load(), kThreads * kPerThread);
}
