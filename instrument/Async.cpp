#include "instrument/Async.h"

#include <wx/debug.h>

#include <thread>
#include <utility>

namespace dc
{
namespace async
{
namespace
{
// How often Stop looks whether the workers have gone.
constexpr std::chrono::milliseconds kStopPollInterval(50);

// The pool whose main-thread queue this thread is draining (its lock is then held by this
// thread), or null.
thread_local const TasksInfo* t_drainingPool = nullptr;

// Takes the pool lock. A task run by ProcessMainThreadTasks already holds it on this thread; a
// pool operation from such a task is a programming error that would deadlock the main thread,
// so it is reported and the operation goes on under the lock that the drain holds. A nested
// drain is not reported: a modal dialog or an assertion message inside a posted task runs an
// event loop whose idle handler drains again.
class PoolLock
{
public:
    enum Reentry
    {
        ReportReentry,
        QuietReentry
    };

    explicit PoolLock(TasksInfo& info, Reentry reentry = ReportReentry) : m_lock(info.mutex, std::defer_lock)
    {
        const bool calledFromDrain = t_drainingPool == &info;
        wxASSERT_MSG(!calledFromDrain || reentry == QuietReentry,
                     "a task posted to the main thread must not call a task-pool operation");
        if (!calledFromDrain)
            m_lock.lock();
    }

    // Whether this call came from a task run by the drain (the lock is then not taken here).
    bool FromDrain() const { return !m_lock.owns_lock(); }

private:
    std::unique_lock<std::mutex> m_lock;
};

// Marks this thread as draining the pool for the lifetime of the object.
class DrainScope
{
public:
    explicit DrainScope(const TasksInfo& info) { t_drainingPool = &info; }
    ~DrainScope() { t_drainingPool = nullptr; }
    DrainScope(const DrainScope&) = delete;
    DrainScope& operator=(const DrainScope&) = delete;
};

void StartDetachedThread(std::function<void()> run)
{
    std::thread(std::move(run)).detach();
}

// A worker: takes tasks from the queue in order and runs them; waits while the queue is empty
// and leaves at stop or after its idle time. It counts as idle whenever it runs no task.
void WorkerLoop(const std::shared_ptr<TasksInfo> info)
{
    std::unique_lock<std::mutex> lock(info->mutex);
    for (;;)
    {
        if (info->stop)
            break;
        std::shared_ptr<Task> task;
        if (!info->queue.empty())
        {
            task = std::move(info->queue.front());
            info->queue.pop_front();
        }
        --info->idleCount;
        lock.unlock();

        if (task)
        {
            task->Execute();
            task.reset(); // the body's captures go here, outside the pool lock
        }

        lock.lock();
        ++info->idleCount;
        if (info->stop)
            break;
        if (!info->queue.empty())
            continue;

        const auto deadline = std::chrono::steady_clock::now() + info->idleTimeout;
        const bool woken = info->workAvailable.wait_until(
            lock, deadline, [&info] { return info->stop || !info->queue.empty(); });
        if (!woken || info->stop)
            break;
    }
    // Leave without releasing the lock in between: otherwise a Run could still count this worker
    // as idle, start none, and its task would wait in the queue with nobody to take it.
    --info->idleCount;
    --info->threadCount;
}

} // namespace

// --- Event -------------------------------------------------------------------------------------

void Event::Set()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_flag = true;
    m_condition.notify_all();
}

bool Event::WaitFor(int milliseconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!m_flag)
    {
        if (m_condition.wait_until(lock, deadline) == std::cv_status::timeout)
            return m_flag;
    }
    return true;
}

// --- Task --------------------------------------------------------------------------------------

Task::Task(std::function<void()> body, std::function<void(int)> stateCallback)
    : m_body(std::move(body)), m_stateCallback(std::move(stateCallback))
{
}

TaskState Task::GetState() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

bool Task::WaitForEnd(int milliseconds) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    return m_changed.wait_until(lock, deadline, [this] {
        return m_state == TaskState::Done || m_state == TaskState::Failed;
    });
}

bool Task::SetState(TaskState state, bool withCallback)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state = state;
    if (withCallback && m_stateCallback)
    {
        try
        {
            m_stateCallback(static_cast<int>(state));
        }
        catch (...)
        {
            // Failed under the same lock: nobody may see the task done and then failed.
            FailLocked();
            return false;
        }
    }
    m_changed.notify_all();
    return true;
}

void Task::FailLocked()
{
    m_state = TaskState::Failed;
    if (m_stateCallback)
    {
        // A callback that throws again must not take the worker down with it.
        try
        {
            m_stateCallback(static_cast<int>(TaskState::Failed));
        }
        catch (...)
        {
        }
    }
    m_changed.notify_all();
}

void Task::Execute()
{
    if (!SetState(TaskState::Running, true))
        return;
    try
    {
        m_body(); // an empty body throws std::bad_function_call
    }
    catch (...)
    {
        Fail();
        return;
    }
    SetState(TaskState::Done, true);
}

void Task::ExecutePosted()
{
    SetState(TaskState::Running, false);
    try
    {
        m_body();
    }
    catch (...)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state = TaskState::Failed;
        m_changed.notify_all();
        return;
    }
    SetState(TaskState::Done, false);
}

void Task::Fail()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    FailLocked();
}

// --- TaskHandle --------------------------------------------------------------------------------

bool TaskHandle::IsDone() const
{
    return !m_task || m_task->GetState() == TaskState::Done;
}

TaskState TaskHandle::GetState() const
{
    return m_task ? m_task->GetState() : TaskState::Queued;
}

bool TaskHandle::WaitForEnd(int milliseconds) const
{
    return !m_task || m_task->WaitForEnd(milliseconds);
}

// --- TaskPool ----------------------------------------------------------------------------------

std::size_t ResolveMaxWorkers(std::size_t requested, unsigned hardwareConcurrency)
{
    if (requested != 0)
        return requested;
    const uint32_t threads = hardwareConcurrency == 0 ? 1u : static_cast<uint32_t>(hardwareConcurrency);
    return static_cast<uint32_t>(4u * threads);
}

TaskPool::TaskPool(std::size_t maxWorkers) : TaskPool(TaskPoolOptions{maxWorkers, std::chrono::seconds(30), {}})
{
}

TaskPool::TaskPool(const TaskPoolOptions& options)
    : m_info(std::make_shared<TasksInfo>()), m_stopEvent(std::make_shared<Event>())
{
    m_info->maxWorkers = ResolveMaxWorkers(options.maxWorkers, std::thread::hardware_concurrency());
    m_info->idleTimeout = options.idleTimeout;
    m_info->startWorker = options.startWorker ? options.startWorker : StartDetachedThread;
}

TaskPool::~TaskPool()
{
    {
        std::lock_guard<std::mutex> lock(m_info->mutex);
        m_info->stop = true;
    }
    m_info->workAvailable.notify_all();
}

TaskHandle TaskPool::Run(std::function<void()> body, std::function<void(int)> stateCallback)
{
    auto task = std::make_shared<Task>(std::move(body), std::move(stateCallback));
    bool workerFailed = false;
    {
        PoolLock lock(*m_info);
        TasksInfo& info = *m_info;
        info.queue.push_back(task);
        if (info.idleCount == 0 && info.threadCount < info.maxWorkers)
        {
            // The new worker counts as idle from now on, so a second Run before it has started
            // does not start another.
            ++info.idleCount;
            ++info.threadCount;
            try
            {
                info.startWorker([worker = m_info] { WorkerLoop(worker); });
            }
            catch (...)
            {
                // No thread: undo the counts (Stop waits for them to reach 0) and fail the task
                // rather than leave it in a queue that no idle worker serves.
                --info.idleCount;
                --info.threadCount;
                info.queue.pop_back();
                workerFailed = true;
            }
        }
    }
    m_info->workAvailable.notify_one();
    if (workerFailed)
        task->Fail();
    return TaskHandle(task);
}

void TaskPool::RunOnMainThread(std::function<void()> fn)
{
    const pthread_t mainThread = m_mainThread.load();
    if (mainThread == pthread_t{})
    {
        fn();
        return;
    }
    auto task = std::make_shared<Task>(std::move(fn), std::function<void(int)>());
    PoolLock lock(*m_info);
    m_info->posted[mainThread].push_back(std::move(task));
}

void TaskPool::ProcessMainThreadTasks()
{
    std::deque<std::shared_ptr<Task>> tasks; // released after the lock, with the bodies' captures
    PoolLock lock(*m_info, PoolLock::QuietReentry);
    if (lock.FromDrain())
        return; // a nested event loop inside a posted task: the outer drain goes on
    auto it = m_info->posted.find(pthread_self());
    if (it == m_info->posted.end() || it->second.empty())
        return;
    // The drain runs what was posted before it; the lock keeps other threads from posting
    // meanwhile.
    tasks.swap(it->second);
    DrainScope draining(*m_info);
    for (const auto& task : tasks)
        task->ExecutePosted();
}

void TaskPool::SetMainThread()
{
    m_mainThread.store(pthread_self());
}

void TaskPool::Stop()
{
    bool fromDrain = false;
    {
        PoolLock lock(*m_info);
        m_info->stop = true;
        fromDrain = lock.FromDrain();
    }
    m_info->workAvailable.notify_all();
    if (fromDrain)
        return; // the workers need the lock that this thread holds to leave

    for (;;)
    {
        {
            std::lock_guard<std::mutex> lock(m_info->mutex);
            if (m_info->threadCount == 0)
                break;
        }
        std::this_thread::sleep_for(kStopPollInterval);
    }

    // Queued tasks are dropped unrun (they stay Queued); their captures go now.
    std::deque<std::shared_ptr<Task>> dropped;
    std::lock_guard<std::mutex> lock(m_info->mutex);
    dropped.swap(m_info->queue);
}

bool TaskPool::IsStopping() const
{
    PoolLock lock(*m_info);
    return m_info->stop;
}

std::size_t TaskPool::GetMaxWorkers() const
{
    PoolLock lock(*m_info);
    return m_info->maxWorkers;
}

std::size_t TaskPool::GetThreadCount() const
{
    PoolLock lock(*m_info);
    return m_info->threadCount;
}

std::size_t TaskPool::GetIdleCount() const
{
    PoolLock lock(*m_info);
    return m_info->idleCount;
}

std::size_t TaskPool::GetQueuedCount() const
{
    PoolLock lock(*m_info);
    return m_info->queue.size();
}

// --- The program's pool ------------------------------------------------------------------------

TaskPool& GetTaskPool()
{
    static TaskPool pool(0);
    return pool;
}

namespace
{
// Makes the program's pool before main.
[[maybe_unused]] TaskPool& g_poolMadeBeforeMain = GetTaskPool();
} // namespace

TaskHandle Run(std::function<void()> body, std::function<void(int)> stateCallback)
{
    return GetTaskPool().Run(std::move(body), std::move(stateCallback));
}

void RunOnMainThread(std::function<void()> fn)
{
    GetTaskPool().RunOnMainThread(std::move(fn));
}

void ProcessMainThreadTasks()
{
    GetTaskPool().ProcessMainThreadTasks();
}

void SetMainThread()
{
    GetTaskPool().SetMainThread();
}

void Stop()
{
    GetTaskPool().Stop();
}

std::shared_ptr<Event> GetStopEvent()
{
    return GetTaskPool().GetStopEvent();
}

} // namespace async
} // namespace dc
