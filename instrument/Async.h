#pragma once

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

// The program's small concurrency library: one process-wide pool of worker threads that runs
// queued functions, a queue per thread through which other threads post functions to the main
// (toolkit) thread, tasks whose state callers can query, and a manual-reset event with a timed
// wait.
//
//     dc::async::SetMainThread();                     // once, on the main thread, at start-up
//     auto handle = dc::async::Run([] { ... }, {});  // on a worker
//     dc::async::RunOnMainThread([] { ... });         // runs at the main thread's next
//     dc::async::ProcessMainThreadTasks();            // ... drain (its idle handler)
//     dc::async::GetStopEvent()->Set();               // at exit: long-running tasks end,
//     dc::async::Stop();                              // then the workers
namespace dc
{
namespace async
{

// Manual-reset event: once set it stays set. Set and WaitFor may be called from any thread.
class Event
{
public:
    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    // Waits until the event is set or the time has passed (0 or less: no wait); returns whether
    // it is set.
    bool WaitFor(int milliseconds);

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_flag = false;
};

enum class TaskState : int32_t
{
    Queued = 0,
    Running = 1,
    Done = 2,
    Failed = 3, // the body, or the state callback, threw
};

// A queued function with its state. The state callback, when set, is called with each new state
// on the worker, with the task's lock held (so it must not query this task).
class Task
{
public:
    Task(std::function<void()> body, std::function<void(int)> stateCallback);
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    TaskState GetState() const;
    // Waits until the task is done or failed, at most the given time; returns whether it is.
    bool WaitForEnd(int milliseconds) const;

    // Runs the body on a worker: Running, then Done, or Failed on any exception (caught here).
    void Execute();
    // The same for a task posted to the main thread: no state callback on this road.
    void ExecutePosted();
    // Ends the task as failed without running it (with the state callback).
    void Fail();

private:
    // Returns false when the state callback threw: the task has then failed.
    bool SetState(TaskState state, bool withCallback);
    void FailLocked();

    std::function<void()> m_body;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed; // notified on every state change
    TaskState m_state = TaskState::Queued;
    std::function<void(int)> m_stateCallback;
};

// A shared handle to a task; empty when it designates none. A copy shares the task.
class TaskHandle
{
public:
    TaskHandle() = default;
    explicit TaskHandle(std::shared_ptr<Task> task) : m_task(std::move(task)) {}

    bool IsValid() const { return m_task != nullptr; }
    // True for an empty handle; otherwise whether the task is done (a failed task is not).
    bool IsDone() const;
    // Queued for an empty handle.
    TaskState GetState() const;
    // Waits until the task is done or failed; true at once for an empty handle.
    bool WaitForEnd(int milliseconds) const;

private:
    std::shared_ptr<Task> m_task;
};

// The pool's shared state. The pool and every worker hold a reference, so it outlives the pool
// while a worker still runs. The mutex (the pool lock) guards every other field.
struct TasksInfo
{
    // Starts a worker thread running the given function, detached; throws std::system_error when
    // the thread cannot be started.
    using WorkerStarter = std::function<void(std::function<void()>)>;

    std::mutex mutex;
    std::condition_variable workAvailable; // idle workers wait here
    std::deque<std::shared_ptr<Task>> queue;
    std::map<pthread_t, std::deque<std::shared_ptr<Task>>> posted;
    bool stop = false;
    std::size_t maxWorkers = 0;
    std::size_t idleCount = 0;   // workers alive and not running a task
    std::size_t threadCount = 0; // workers alive
    std::chrono::nanoseconds idleTimeout = std::chrono::seconds(30); // an idle worker then ends
    WorkerStarter startWorker;
};

// Construction settings of a pool; the defaults are those of the program's pool. Tests build
// private pools with a small maximum, a short idle time or a failing thread starter.
struct TaskPoolOptions
{
    std::size_t maxWorkers = 0; // 0: four per hardware thread
    std::chrono::nanoseconds idleTimeout = std::chrono::seconds(30);
    TasksInfo::WorkerStarter startWorker; // empty: a detached std::thread
};

// A pool of worker threads started on demand (at most the maximum; one only when no worker is
// idle), each ending after its idle time without work or at Stop, plus the main-thread queues.
// Locking: the pool lock guards the queue, the posted tasks, the flags and the counts; where a
// task's lock is also taken, the pool lock comes first. ProcessMainThreadTasks holds the pool
// lock for the whole drain, so a task posted to the main thread must not call any pool
// operation nor wait for a pool task.
class TaskPool
{
public:
    // maxWorkers 0: four times the hardware concurrency (four when that is unknown).
    explicit TaskPool(std::size_t maxWorkers);
    explicit TaskPool(const TaskPoolOptions& options);
    // Sets the stop flag so idle workers leave; does not wait for them.
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    // Queues the body and returns its handle at once. A task queued after Stop never runs; when no
    // worker thread can be started for it, it ends as failed at once.
    TaskHandle Run(std::function<void()> body, std::function<void(int)> stateCallback);
    // Posts fn to the registered main thread; runs it at once on the calling thread when none is
    // registered (an empty fn then throws std::bad_function_call).
    void RunOnMainThread(std::function<void()> fn);
    // Runs every task posted to the calling thread before this call; called again from inside one
    // of those tasks (a nested event loop) it returns at once.
    void ProcessMainThreadTasks();
    // Registers the calling thread as the main thread.
    void SetMainThread();
    // Asks every worker to end and returns when none is left; queued tasks are dropped unrun.
    void Stop();
    std::shared_ptr<Event> GetStopEvent() const { return m_stopEvent; }

    // Whether Stop has been called (the stop flag is permanent).
    bool IsStopping() const;
    std::size_t GetMaxWorkers() const;
    std::size_t GetThreadCount() const;
    std::size_t GetIdleCount() const;
    std::size_t GetQueuedCount() const;

private:
    std::atomic<pthread_t> m_mainThread{}; // zero while none is registered
    std::shared_ptr<TasksInfo> m_info;
    std::shared_ptr<Event> m_stopEvent;
};

// The maximum number of workers a pool gets for the requested number: the request itself, or for 0
// four times the hardware concurrency as an unsigned 32-bit product. A platform that reports no
// hardware concurrency (0) counts as one hardware thread, so the pool still gets workers.
std::size_t ResolveMaxWorkers(std::size_t requested, unsigned hardwareConcurrency);

// The program's pool, made before main.
TaskPool& GetTaskPool();

// The operations of the program's pool.
TaskHandle Run(std::function<void()> body, std::function<void(int)> stateCallback);
void RunOnMainThread(std::function<void()> fn);
void ProcessMainThreadTasks();
void SetMainThread();
void Stop();
std::shared_ptr<Event> GetStopEvent();

} // namespace async
} // namespace dc
