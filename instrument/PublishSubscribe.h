#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// A small publish/subscribe mechanism: a publisher delivers records synchronously, on the
// publishing thread, to every subscriber that is still alive.
//
// Ownership: the publisher holds its subscribers weakly. A subscriber stays subscribed exactly as
// long as its owner keeps the shared pointer; releasing it is the way to unsubscribe.
//
//     auto sub = std::make_shared<FunctionSubscriber<DeviceUpdate>>(
//         [](const DeviceUpdate& u) { /* copy what is needed, hand it over */ });
//     publisher.Subscribe(sub);   // ... sub.reset() unsubscribes
namespace Qel
{
namespace PublishSubscribe
{

// Receives published records. Update runs on the publishing thread; the reference is valid only
// during the call. Update must not throw. Subscribers are made with make_shared of their concrete
// class and owned through that pointer, so the destructor need not be virtual; it is protected so
// that nobody deletes a subscriber through this interface. Concrete subscribers are best declared
// final (a destructor call on a non-final class with virtual functions draws a warning).
template <typename T>
class Subscriber
{
public:
    virtual void Update(const T& update) = 0;

protected:
    Subscriber() = default;
    Subscriber(const Subscriber&) = default;
    Subscriber& operator=(const Subscriber&) = default;
    ~Subscriber() = default;
};

// Subscriber that calls a stored function; an empty function makes Update do nothing.
template <typename T>
class FunctionSubscriber final : public Subscriber<T>
{
public:
    using Function = std::function<void(const T&)>;

    explicit FunctionSubscriber(Function function) : m_function(std::move(function)) {}

    void Update(const T& update) override
    {
        if (m_function)
            m_function(update);
    }

private:
    Function m_function;
};

// Delivers records to its subscribers, which it holds weakly in a copy-on-write list.
// Locking: the mutex guards only the installed list pointer. Subscribe holds it while it builds
// the new list; Publish only while it copies the pointer, so subscribers run with no lock held and
// may subscribe (here or elsewhere) or publish from inside Update. Both are callable from any
// thread.
template <typename T>
class Publisher
{
public:
    using SubscriberPtr = std::shared_ptr<Subscriber<T>>;

    Publisher() : m_subscribers(std::make_shared<const List>()) {}
    Publisher(const Publisher&) = delete;
    Publisher& operator=(const Publisher&) = delete;

    // Appends the subscriber (no duplicate check) and drops every entry whose subscriber no
    // longer lives. An empty pointer adds nothing, so Subscribe({}) only prunes.
    void Subscribe(const SubscriberPtr& subscriber)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto rebuilt = std::make_shared<List>();
        rebuilt->reserve(m_subscribers->size() + 1);
        for (const auto& entry : *m_subscribers)
        {
            if (!entry.expired())
                rebuilt->push_back(entry);
        }
        if (subscriber)
            rebuilt->push_back(subscriber);
        m_subscribers = std::move(rebuilt);
    }

    // Calls Update of every live subscriber in subscription order, synchronously, and returns
    // when all have returned. Subscribers added during the pass are called from the next Publish
    // on; an exception from an Update leaves Publish at once and reaches the caller.
    void Publish(const T& update)
    {
        std::shared_ptr<const List> snapshot;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            snapshot = m_subscribers;
        }
        if (snapshot->empty())
            return;

        const T copy = update; // every subscriber sees the same, stable record
        bool sawDeadEntry = false;
        for (const auto& entry : *snapshot)
        {
            if (entry.expired())
            {
                sawDeadEntry = true;
                continue;
            }
            // The strong reference keeps the subscriber alive for its call even if its owner
            // releases it meanwhile.
            if (SubscriberPtr alive = entry.lock())
                alive->Update(copy);
        }
        if (sawDeadEntry)
            Subscribe(SubscriberPtr());
    }

    // Entries in the installed list, dead ones not yet pruned included.
    std::size_t GetEntryCount() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_subscribers->size();
    }

private:
    using List = std::vector<std::weak_ptr<Subscriber<T>>>;

    mutable std::mutex m_mutex;
    std::shared_ptr<const List> m_subscribers; // never modified once installed
};

} // namespace PublishSubscribe
} // namespace Qel
