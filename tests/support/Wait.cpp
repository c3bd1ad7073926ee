#include "Wait.h"

#include <wx/app.h>

#include <thread>

namespace
{
// How long a look waits before the next: short against the tests' time-outs, long enough not to
// starve the threads being waited for.
constexpr std::chrono::milliseconds PollInterval(2);

bool Poll(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
          const std::function<void()>& between)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        between();
    }
}
} // namespace

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    return Poll(condition, timeout, [] { std::this_thread::sleep_for(PollInterval); });
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    return Poll(done, std::chrono::milliseconds(timeoutMs), [] {
        wxYield();
        std::this_thread::sleep_for(PollInterval);
    });
}
