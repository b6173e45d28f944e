#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <atomic>

#include "link/net/pause_clock.h"
#include "link/net/precise_pause.h"
#include "link/net/system_error.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace veltra::net {
namespace {

using pause_clock::ns;

LONGLONG counter_frequency() {
  static const LONGLONG frequency = [] {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    return f.QuadPart;
  }();
  return frequency;
}

// One waitable timer per thread. Windows 10 1803 and later offer a
// high-resolution one that wakes within a fraction of a millisecond whatever
// the system timer resolution; older systems get an ordinary one, which is
// only as fine as timeBeginPeriod makes it.
struct ThreadTimer {
  HANDLE handle = nullptr;
  bool high_resolution = false;
  std::string error;

  ThreadTimer() {
    handle = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    if (handle) {
      high_resolution = true;
      return;
    }
    error = "CreateWaitableTimerExW(CREATE_WAITABLE_TIMER_HIGH_RESOLUTION): " + last_system_error_text();
    handle = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    if (!handle) error += "; CreateWaitableTimerExW: " + last_system_error_text();
  }
  ~ThreadTimer() {
    if (handle) CloseHandle(handle);
  }
  ThreadTimer(const ThreadTimer&) = delete;
  ThreadTimer& operator=(const ThreadTimer&) = delete;
};

ThreadTimer& thread_timer() {
  thread_local ThreadTimer timer;
  return timer;
}

// Uploads holding the system timer at 1 ms (fallback only).
std::atomic<int> fine_scopes{0};

}  // namespace

namespace pause_clock {

// QueryPerformanceCounter: monotonic, sub-microsecond, and what the pause
// finishes on.
ns now_ns() {
  LARGE_INTEGER c{};
  QueryPerformanceCounter(&c);
  const LONGLONG f = counter_frequency();
  return (c.QuadPart / f) * 1'000'000'000 + (c.QuadPart % f) * 1'000'000'000 / f;
}

void sleep_until_ns(ns when) {
  const ns left = when - now_ns();
  if (left <= 0) return;
  ThreadTimer& timer = thread_timer();
  if (timer.handle) {
    LARGE_INTEGER due{};
    due.QuadPart = -std::max<ns>(1, left / 100);  // relative, in 100 ns units
    if (SetWaitableTimer(timer.handle, &due, 0, nullptr, nullptr, FALSE) &&
        WaitForSingleObject(timer.handle, INFINITE) == WAIT_OBJECT_0)
      return;
  }
  Sleep(static_cast<DWORD>(left / 1'000'000));
}

void relax() { YieldProcessor(); }

// Without a high-resolution timer a sleep is only as fine as the system timer;
// outside an upload's FineTimerScope it is made fine for this sleep alone.
SleepPrecision::SleepPrecision() : saved_(0) {
  if (!thread_timer().high_resolution && fine_scopes.load() == 0 && timeBeginPeriod(1) == TIMERR_NOERROR) saved_ = 1;
}

SleepPrecision::~SleepPrecision() {
  if (saved_) timeEndPeriod(1);
}

}  // namespace pause_clock

FineTimerScope::FineTimerScope() : held_(false) {
  if (thread_timer().high_resolution) return;
  held_ = timeBeginPeriod(1) == TIMERR_NOERROR;
  if (held_) ++fine_scopes;
}

FineTimerScope::~FineTimerScope() {
  if (!held_) return;
  --fine_scopes;
  timeEndPeriod(1);
}

PauseTimer pause_timer() {
  const ThreadTimer& timer = thread_timer();
  if (timer.high_resolution) return {"high-resolution waitable timer, finished on QueryPerformanceCounter", {}};
  if (timer.handle) return {"waitable timer at timeBeginPeriod(1), finished on QueryPerformanceCounter", timer.error};
  return {"Sleep at timeBeginPeriod(1), finished on QueryPerformanceCounter", timer.error};
}

}  // namespace veltra::net
