#pragma once

#include <chrono>
#include <functional>

// Waiting in tests for something another thread or the event loop brings about. Both helpers
// look at the condition, and between looks either sleep (WaitUntil) or run the event loop
// (PumpUntil), until it holds or the time runs out; both return the condition's last answer,
// taken after the time-out, so a condition that came true at the very end still counts.
//
//     ASSERT_TRUE(WaitUntil([&] { return pool.GetIdleCount() == 1; }));
//     ASSERT_TRUE(PumpUntil([&] { return StatusOf(frame) == "Device is connected"; }, 10000));

// Sleep-polls without an event loop: for tests of worker threads, console or GUI alike. The
// default time-out is generous: waits are expected to succeed, also on a loaded machine.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Runs the toolkit's event loop (timers, posted events, paints) between looks: for GUI tests.
// PumpUntil([] { return false; }, ms) just lets the loop run for ms, e.g. so that Destroy() and
// pending events take effect in a tear-down.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs);
