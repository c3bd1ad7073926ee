// The task pool, its main-thread queues and the event. Worker life-cycle tests use private pools
// so that they neither see nor disturb the program's pool.
#include "instrument/Async.h"

#include "AssertRecorder.h"
#include "Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

using namespace dc::async;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace
{
// Generous: these waits are expected to succeed, even on a loaded machine.
constexpr int kLongMs = 20000;

TaskPoolOptions Options(std::size_t maxWorkers, std::chrono::nanoseconds idle = 30s)
{
    TaskPoolOptions options;
    options.maxWorkers = maxWorkers;
    options.idleTimeout = idle;
    return options;
}

// Opens a gate when the test leaves, also through a failed assertion, so no worker stays blocked.
struct OpenOnExit
{
    Event& gate;
    ~OpenOnExit() { gate.Set(); }
};

// Thread-safe log of strings.
class Log
{
public:
    void Add(const std::string& entry)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back(entry);
    }
    std::vector<std::string> Entries() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_entries;
};

// Records the states a task's callback receives.
struct StateLog
{
    std::mutex mutex;
    std::vector<int> states;
    std::function<void(int)> Callback()
    {
        return [this](int state) {
            std::lock_guard<std::mutex> lock(mutex);
            states.push_back(state);
        };
    }
    std::vector<int> Get()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return states;
    }
};

// Worker starter that holds the start back until the test releases it.
class HeldStarter
{
public:
    TasksInfo::WorkerStarter Starter()
    {
        return [this](std::function<void()> run) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pending.push_back(std::move(run));
        };
    }
    std::size_t Pending()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_pending.size();
    }
    void ReleaseAll()
    {
        std::vector<std::function<void()>> pending;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            pending.swap(m_pending);
        }
        for (auto& run : pending)
            std::thread(std::move(run)).detach();
    }

private:
    std::mutex m_mutex;
    std::vector<std::function<void()>> m_pending;
};
} // namespace

// --- Event -------------------------------------------------------------------------------------

TEST(EventTest, WaitForReturnsTheFlagAtOnceOrAfterItsTime)
{
    struct
    {
        bool set;
        int ms;
        bool expected;
        std::chrono::milliseconds atLeast;
    } const cases[] = {
        {true, 60000, true, 0ms}, // set: no wait at all
        {true, 0, true, 0ms},     // stays set
        {false, 0, false, 0ms},   // 0: no wait
        {false, -50, false, 0ms}, // negative: no wait
        {false, 150, false, 150ms},
    };
    for (const auto& c : cases)
    {
        Event event;
        if (c.set)
            event.Set();
        const auto start = Clock::now();
        EXPECT_EQ(event.WaitFor(c.ms), c.expected) << c.ms;
        const auto elapsed = Clock::now() - start;
        EXPECT_GE(elapsed, c.atLeast) << c.ms;
        EXPECT_LT(elapsed, c.atLeast + 10s) << c.ms;
    }
}

TEST(EventTest, SetFromAnotherThreadReleasesEveryWaiter)
{
    Event event;
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    const auto start = Clock::now();
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            if (event.WaitFor(60000))
                ++released;
        });
    std::this_thread::sleep_for(50ms);
    event.Set();
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(released.load(), 3);
    EXPECT_LT(Clock::now() - start, 30s) << "waiters ran into their time-out instead of being released";
}

// --- Tasks and workers -------------------------------------------------------------------------

TEST(TaskHandleTest, EmptyHandleIsDoneAndNotValid)
{
    const TaskHandle empty;
    EXPECT_FALSE(empty.IsValid());
    EXPECT_TRUE(empty.IsDone());
    EXPECT_TRUE(empty.WaitForEnd(0));
}

TEST(TaskPoolTest, ResolvesTheMaximumNumberOfWorkers)
{
    struct
    {
        std::size_t requested;
        unsigned hardware;
        std::size_t expected;
    } const cases[] = {
        {0, 8, 32},
        {0, 1, 4},
        {0, 0, 4}, // unknown hardware concurrency must still give workers
        {3, 0, 3},
        {1, 16, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveMaxWorkers(c.requested, c.hardware), c.expected) << c.requested << "/" << c.hardware;
}

// A throwing or empty body must end its task as failed, and the worker must go on with the next
// task instead of dying with it.
TEST(TaskPoolTest, FailedTaskIsRecordedAndTheWorkerRunsTheNextTask)
{
    struct
    {
        const char* name;
        std::function<void()> body;
    } const cases[] = {
        {"std exception", [] { throw std::runtime_error("boom"); }},
        {"non-std exception", [] { throw 42; }},
        {"empty body", std::function<void()>()},
    };
    TaskPool pool(Options(1));
    for (const auto& c : cases)
    {
        StateLog failedStates, nextStates;
        const TaskHandle failed = pool.Run(c.body, failedStates.Callback());
        const TaskHandle next = pool.Run([] {}, nextStates.Callback());
        ASSERT_TRUE(next.WaitForEnd(kLongMs)) << c.name;
        ASSERT_TRUE(failed.WaitForEnd(kLongMs)) << c.name;
        EXPECT_TRUE(failed.IsValid()) << c.name;
        EXPECT_EQ(failed.GetState(), TaskState::Failed) << c.name;
        EXPECT_FALSE(failed.IsDone()) << c.name;
        EXPECT_TRUE(next.IsDone()) << c.name;
        EXPECT_EQ(failedStates.Get(), (std::vector<int>{1, 3})) << c.name;
        EXPECT_EQ(nextStates.Get(), (std::vector<int>{1, 2})) << c.name;
    }
    EXPECT_EQ(pool.GetThreadCount(), 1u);
    pool.Stop();
}

// A state callback that throws fails its task; one that throws even for the failed state must
// not take the worker down (an exception escaping a worker ends the process).
TEST(TaskPoolTest, ThrowingStateCallbackFailsTheTaskButNotTheWorker)
{
    struct
    {
        const char* name;
        int throwOn; // 0: on every state
        bool bodyRuns;
    } const cases[] = {
        {"throws when running", 1, false},
        {"throws when done", 2, true},
        {"throws on every state", 0, false},
    };
    TaskPool pool(Options(1));
    for (const auto& c : cases)
    {
        std::atomic<bool> ran{false};
        std::vector<int> states; // only touched by the worker until the task has ended
        const int throwOn = c.throwOn;
        const TaskHandle task = pool.Run([&ran] { ran = true; }, [&states, throwOn](int state) {
            states.push_back(state);
            if (throwOn == 0 || state == throwOn)
                throw std::runtime_error("callback");
        });
        ASSERT_TRUE(task.WaitForEnd(kLongMs)) << c.name;
        EXPECT_EQ(task.GetState(), TaskState::Failed) << c.name;
        EXPECT_EQ(ran.load(), c.bodyRuns) << c.name;
        EXPECT_EQ(states.back(), 3) << c.name;
        EXPECT_TRUE(pool.Run([] {}, {}).WaitForEnd(kLongMs)) << c.name << ": the worker is gone";
    }
    pool.Stop();
}

// The new worker counts as idle from the moment it is started: a second Run before it has
// picked up the first task must not start another; the one worker runs both in order.
TEST(TaskPoolTest, TwoQuickRunsStartOneWorkerThatRunsBothInOrder)
{
    HeldStarter starter;
    TaskPoolOptions options = Options(4);
    options.startWorker = starter.Starter();
    TaskPool pool(options);

    Log log;
    std::thread::id firstThread, secondThread;
    const TaskHandle first = pool.Run([&] { log.Add("first"); firstThread = std::this_thread::get_id(); }, {});
    const TaskHandle second = pool.Run([&] { log.Add("second"); secondThread = std::this_thread::get_id(); }, {});
    EXPECT_EQ(starter.Pending(), 1u);
    EXPECT_EQ(pool.GetThreadCount(), 1u);
    EXPECT_EQ(first.GetState(), TaskState::Queued);

    starter.ReleaseAll();
    ASSERT_TRUE(first.WaitForEnd(kLongMs));
    ASSERT_TRUE(second.WaitForEnd(kLongMs));
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(firstThread, secondThread);
    EXPECT_EQ(starter.Pending(), 0u);
    pool.Stop();
}

// With every worker busy and the maximum reached, further tasks wait in the queue; none runs
// beside the busy ones, and all run once workers are free.
TEST(TaskPoolTest, MaximumNumberOfWorkersIsRespected)
{
    constexpr int kTasks = 6;
    TaskPool pool(Options(2));
    Event gate;
    OpenOnExit openGate{gate};
    std::atomic<int> running{0}, maxRunning{0};
    auto body = [&] {
        const int now = ++running;
        int seen = maxRunning.load();
        while (now > seen && !maxRunning.compare_exchange_weak(seen, now))
        {
        }
        gate.WaitFor(60000);
        --running;
    };
    std::vector<TaskHandle> tasks;
    // One at a time until both workers are busy (a Run while a worker is idle starts none).
    for (int i = 0; i < 2; ++i)
    {
        tasks.push_back(pool.Run(body, {}));
        ASSERT_TRUE(WaitUntil([&] { return running.load() == i + 1; }));
    }
    for (int i = 2; i < kTasks; ++i)
        tasks.push_back(pool.Run(body, {}));
    std::this_thread::sleep_for(100ms); // room for a third to start, if the limit were broken
    EXPECT_EQ(running.load(), 2);
    EXPECT_EQ(pool.GetThreadCount(), 2u);
    EXPECT_EQ(pool.GetQueuedCount(), static_cast<std::size_t>(kTasks - 2));
    EXPECT_EQ(tasks.back().GetState(), TaskState::Queued);

    gate.Set();
    for (const auto& task : tasks)
        ASSERT_TRUE(task.WaitForEnd(kLongMs));
    EXPECT_EQ(maxRunning.load(), 2);
    pool.Stop();
}

// Runs from several threads at once (GUI thread, device task, polling loop) must neither lose nor
// repeat a task.
TEST(TaskPoolTest, ConcurrentRunsRunEveryTaskExactlyOnce)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 100;
    TaskPool pool(Options(3));
    std::vector<std::atomic<int>> counts(kThreads * kPerThread);
    std::vector<std::vector<TaskHandle>> handles(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                handles[t].push_back(pool.Run([&counts, n = t * kPerThread + i] { ++counts[n]; }, {}));
        });
    for (auto& thread : threads)
        thread.join();
    for (const auto& perThread : handles)
        for (const auto& handle : perThread)
            ASSERT_TRUE(handle.WaitForEnd(kLongMs));
    for (std::size_t n = 0; n < counts.size(); ++n)
        EXPECT_EQ(counts[n].load(), 1) << n;
    EXPECT_LE(pool.GetThreadCount(), 3u);
    pool.Stop();
}

// An idle worker is reused; after its idle time it gives its thread back, and the next Run starts
// a new one.
TEST(TaskPoolTest, IdleWorkerIsReusedAndEndsAfterItsIdleTime)
{
    {
        TaskPool pool(Options(4)); // 30 s: the worker stays for the second task
        ASSERT_TRUE(pool.Run([] {}, {}).WaitForEnd(kLongMs));
        ASSERT_TRUE(WaitUntil([&] { return pool.GetIdleCount() == 1; }));
        ASSERT_TRUE(pool.Run([] {}, {}).WaitForEnd(kLongMs));
        EXPECT_EQ(pool.GetThreadCount(), 1u);
        pool.Stop();
    }
    {
        TaskPool pool(Options(4, 100ms));
        const auto start = Clock::now();
        ASSERT_TRUE(pool.Run([] {}, {}).WaitForEnd(kLongMs));
        ASSERT_TRUE(WaitUntil([&] { return pool.GetThreadCount() == 0; }));
        EXPECT_GE(Clock::now() - start, 100ms) << "the worker left before its idle time";
        EXPECT_EQ(pool.GetIdleCount(), 0u);

        std::atomic<bool> ran{false};
        const TaskHandle again = pool.Run([&] { ran = true; }, {});
        EXPECT_EQ(pool.GetThreadCount(), 1u);
        ASSERT_TRUE(again.WaitForEnd(kLongMs));
        EXPECT_TRUE(ran.load());
        pool.Stop();
    }
}

// A worker that leaves after its idle time must give up its counts at once: a Run that still
// counts it as idle or alive starts no worker, and its task waits with nobody to take it. With no
// idle time the worker leaves after every task, so every Run here meets a leaving worker.
TEST(TaskPoolTest, WorkerLeavingAfterItsIdleTimeStrandsNoTask)
{
    TaskPool pool(Options(1, 0ns));
    for (int i = 0; i < 300; ++i)
    {
        const TaskHandle task = pool.Run([] {}, {});
        ASSERT_TRUE(task.WaitForEnd(kLongMs)) << "task " << i << " was never run";
    }
    pool.Stop();
}

// When no worker thread can be started the counts must come back down (else Stop never returns)
// and the task must end as failed rather than wait unseen.
TEST(TaskPoolTest, WorkerThatCannotBeStartedFailsItsTask)
{
    std::atomic<int> startsToFail{1};
    TaskPoolOptions options = Options(2);
    options.startWorker = [&](std::function<void()> run) {
        if (startsToFail.fetch_sub(1) > 0)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        std::thread(std::move(run)).detach();
    };
    TaskPool pool(options);

    StateLog states;
    const TaskHandle lost = pool.Run([] { ADD_FAILURE() << "ran without a worker"; }, states.Callback());
    EXPECT_EQ(lost.GetState(), TaskState::Failed);
    EXPECT_EQ(states.Get(), (std::vector<int>{3}));
    EXPECT_EQ(pool.GetThreadCount(), 0u);
    EXPECT_EQ(pool.GetIdleCount(), 0u);
    EXPECT_EQ(pool.GetQueuedCount(), 0u);

    // The next Run tries again; with one worker busy, a failed start fails only the new task.
    Event gate;
    OpenOnExit openGate{gate};
    const TaskHandle busy = pool.Run([&] { gate.WaitFor(60000); }, {});
    ASSERT_TRUE(WaitUntil([&] { return busy.GetState() == TaskState::Running; }));
    startsToFail = 1;
    const TaskHandle second = pool.Run([] {}, {});
    EXPECT_EQ(second.GetState(), TaskState::Failed);
    EXPECT_EQ(pool.GetThreadCount(), 1u);
    gate.Set();
    ASSERT_TRUE(busy.WaitForEnd(kLongMs));

    const auto start = Clock::now();
    pool.Stop();
    EXPECT_LT(Clock::now() - start, 10s);
}

// Stop must return once every worker has ended and leave queued tasks unrun; a task queued
// after Stop never runs.
TEST(TaskPoolTest, StopEndsWorkersAndDropsQueuedTasks)
{
    TaskPool pool(Options(1));
    const auto stopEvent = pool.GetStopEvent();
    EXPECT_EQ(pool.GetStopEvent(), stopEvent);

    // Like the device task: holds the only worker, waiting on the stop event in short steps.
    const TaskHandle longRunning = pool.Run([stopEvent] { while (!stopEvent->WaitFor(5)) {} }, {});
    std::vector<TaskHandle> queued;
    for (int i = 0; i < 3; ++i)
        queued.push_back(pool.Run([] { ADD_FAILURE() << "a queued task ran after Stop"; }, {}));
    ASSERT_TRUE(WaitUntil([&] { return longRunning.GetState() == TaskState::Running; }));

    // Stop first, then let the long task end: the worker must leave instead of taking more.
    const auto start = Clock::now();
    std::thread stopper([&] { pool.Stop(); });
    ASSERT_TRUE(WaitUntil([&] { return pool.IsStopping(); }));
    stopEvent->Set();
    stopper.join();
    EXPECT_LT(Clock::now() - start, 10s);
    EXPECT_TRUE(longRunning.IsDone());
    EXPECT_EQ(pool.GetThreadCount(), 0u);
    for (const auto& task : queued)
        EXPECT_EQ(task.GetState(), TaskState::Queued);

    const TaskHandle late = pool.Run([] { ADD_FAILURE() << "ran after Stop"; }, {});
    ASSERT_TRUE(WaitUntil([&] { return pool.GetThreadCount() == 0; }));
    EXPECT_EQ(late.GetState(), TaskState::Queued);
}

TEST(TaskPoolTest, StopDoesNotWaitForIdleWorkersToTimeOut)
{
    TaskPool pool(Options(3)); // 30 s idle time
    Event gate;
    OpenOnExit openGate{gate};
    std::vector<TaskHandle> tasks;
    std::atomic<int> running{0};
    for (int i = 0; i < 3; ++i)
    {
        tasks.push_back(pool.Run([&] { ++running; gate.WaitFor(60000); }, {}));
        ASSERT_TRUE(WaitUntil([&] { return running.load() == i + 1; }));
    }
    EXPECT_EQ(pool.GetThreadCount(), 3u);
    gate.Set();
    for (const auto& task : tasks)
        ASSERT_TRUE(task.WaitForEnd(kLongMs));
    ASSERT_TRUE(WaitUntil([&] { return pool.GetIdleCount() == 3; }));

    const auto start = Clock::now();
    pool.Stop();
    EXPECT_LT(Clock::now() - start, 10s);
    EXPECT_EQ(pool.GetThreadCount(), 0u);
}

// --- Main-thread queue -------------------------------------------------------------------------

TEST(MainThreadQueueTest, RunsAtOnceOnTheCallerWhileNoMainThreadIsRegistered)
{
    TaskPool pool(Options(1));
    std::thread::id ranOn;
    std::thread caller([&] {
        pool.RunOnMainThread([&] { ranOn = std::this_thread::get_id(); });
        EXPECT_EQ(ranOn, std::this_thread::get_id()) << "did not run before RunOnMainThread returned";
    });
    caller.join();
    EXPECT_THROW(pool.RunOnMainThread(std::function<void()>()), std::bad_function_call);
    pool.Stop();
}

// Tasks posted from workers (and from the main thread itself) wait for the main thread's next
// drain and then run there, in posting order; one that fails does not stop the rest.
TEST(MainThreadQueueTest, PostedTasksRunAtTheMainThreadsNextDrainInOrder)
{
    TaskPool pool(Options(2));
    pool.SetMainThread();
    const auto mainThread = std::this_thread::get_id();
    Log log;
    std::atomic<int> offMainThread{0};
    auto post = [&](const std::string& name) {
        pool.RunOnMainThread([&, name] {
            if (std::this_thread::get_id() != mainThread)
                ++offMainThread;
            log.Add(name);
        });
    };

    post("main 1");
    const TaskHandle worker = pool.Run(
        [&] {
            post("worker 1");
            pool.RunOnMainThread([] { throw std::runtime_error("posted task failed"); });
            pool.RunOnMainThread(std::function<void()>());
            post("worker 2");
        },
        {});
    ASSERT_TRUE(worker.WaitForEnd(kLongMs));
    EXPECT_TRUE(worker.IsDone());
    EXPECT_TRUE(log.Entries().empty()) << "posted tasks ran before the drain";

    // Another thread's drain runs only its own (empty) queue.
    std::thread other([&] { pool.ProcessMainThreadTasks(); });
    other.join();
    EXPECT_TRUE(log.Entries().empty());

    pool.ProcessMainThreadTasks();
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"main 1", "worker 1", "worker 2"}));
    EXPECT_EQ(offMainThread.load(), 0);

    pool.ProcessMainThreadTasks(); // nothing left: runs nothing again
    EXPECT_EQ(log.Entries().size(), 3u);
    pool.Stop();
}

// The drain holds the pool lock while posted tasks run; a posted task that calls a pool
// operation is a programming error that must be reported, not freeze the main thread. A nested
// drain (an event loop inside a posted task) must neither freeze nor report.
TEST(MainThreadQueueTest, PoolCallFromAPostedTaskIsReportedInsteadOfDeadlocking)
{
    TaskPool pool(Options(1));
    pool.SetMainThread();
    Log log;
    TaskHandle fromDrain;
    pool.RunOnMainThread([&] {
        pool.RunOnMainThread([&] { log.Add("posted from drain"); });
        fromDrain = pool.Run([&] { log.Add("run from drain"); }, {});
        pool.ProcessMainThreadTasks();
        log.Add("first");
    });

    std::vector<std::string> conditions;
    {
        AssertRecorder::ExpectAssertions expect;
        pool.ProcessMainThreadTasks();
        conditions = expect.Conditions();
    }
    EXPECT_EQ(conditions.size(), 2u);
    ASSERT_TRUE(fromDrain.WaitForEnd(kLongMs));
    pool.ProcessMainThreadTasks();
    const auto entries = log.Entries();
    EXPECT_EQ(entries, (std::vector<std::string>{"first", "run from drain", "posted from drain"}));
    pool.Stop();
}

// --- The program's pool ------------------------------------------------------------------------

TEST(GlobalPoolTest, FreeFunctionsWorkOnTheProgramsPool)
{
    EXPECT_EQ(GetStopEvent(), GetStopEvent());
    EXPECT_EQ(GetStopEvent(), GetTaskPool().GetStopEvent());
    EXPECT_EQ(GetTaskPool().GetMaxWorkers(), ResolveMaxWorkers(0, std::thread::hardware_concurrency()));

    std::atomic<bool> ran{false};
    const TaskHandle task = dc::async::Run([&] { ran = true; }, {});
    ASSERT_TRUE(task.WaitForEnd(kLongMs));
    EXPECT_TRUE(ran.load());

    // No main thread is registered in this binary: posting runs at once.
    bool posted = false;
    dc::async::RunOnMainThread([&] { posted = true; });
    EXPECT_TRUE(posted);
    dc::async::ProcessMainThreadTasks();
}
