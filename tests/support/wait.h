#pragma once
// Waiting in tests: for a condition, with a deadline, never for a fixed time
// (a loaded machine stretches any fixed time). On a thread with Qt's event
// loop (the test's main thread under a QCoreApplication) events are handled
// meanwhile, so windows, timers and sockets of that thread go on.
#include <chrono>
#include <functional>

namespace veltra::tests {

// Long enough for a sanitizer build on a machine that other builds load; a
// condition that holds ends the wait at once, so only a failure costs it.
inline constexpr std::chrono::milliseconds kPatience{15000};

// Whether `done` came true within `limit`; it is asked once more at the end.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = kPatience);

// Lets `span` pass, handling events as wait_until does. Only for tests whose
// point is what does NOT happen meanwhile (no datagram goes out, nothing is
// repeated): to wait for something to happen is wait_until's job.
void let_pass(std::chrono::milliseconds span);

}  // namespace veltra::tests
