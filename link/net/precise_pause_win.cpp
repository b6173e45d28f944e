#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <atomic>
#include <string>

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

// ntdll's sleep in 100 ns units, which Sleep and SleepEx round to whole
// milliseconds.
using DelayExecution = LONG(WINAPI*)(BOOLEAN alertable, PLARGE_INTEGER interval);

DelayExecution delay_execution() {
  static const DelayExecution delay = [] {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll ? reinterpret_cast<DelayExecution>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtDelayExecution")))
                 : nullptr;
  }();
  return delay;
}

// Two ways to sleep to a moment between the system timer's ticks, and each
// thread keeps the one that wakes closer to it. On Windows 10 1803 and later
// a high-resolution waitable timer wakes within a fraction of a millisecond
// whatever the timer resolution, while NtDelayExecution ends on the system
// timer's ticks (1 ms at timeBeginPeriod(1)); older systems get an ordinary
// waitable timer, as coarse as that. Under wine it is the other way round:
// wineserver keeps a waitable timer's expiry in whole milliseconds, so a
// sleep of 0.7 ms wakes after 1.1, while NtDelayExecution is the host's own
// sleep and wakes tens of microseconds late. Rather than guess which system
// it runs on, the pause measures how late each wakes.
enum Way { kTimer = 0, kDelay = 1 };
constexpr ns kUnknown = -1;
// A way that wakes later than this is worth trying the other one against:
// the pause busy-waits at most 300 us of its end.
constexpr ns kFineEnough = 150'000;
// A single wake-up far later (a descheduled thread) weighs no more than this.
constexpr ns kLongestLateness = 2'000'000;

struct ThreadSleep {
  HANDLE timer = nullptr;
  bool high_resolution = false;
  std::string error;
  ns late[2] = {kUnknown, kUnknown};  // smoothed, per way

  ThreadSleep() {
    timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    if (timer) {
      high_resolution = true;
    } else {
      error = "CreateWaitableTimerExW(CREATE_WAITABLE_TIMER_HIGH_RESOLUTION): " + last_system_error_text();
      timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
      if (!timer) error += "; CreateWaitableTimerExW: " + last_system_error_text();
    }
    if (!delay_execution()) error += std::string(error.empty() ? "" : "; ") + "NtDelayExecution not found in ntdll";
  }
  ~ThreadSleep() {
    if (timer) CloseHandle(timer);
  }
  ThreadSleep(const ThreadSleep&) = delete;
  ThreadSleep& operator=(const ThreadSleep&) = delete;

  Way way() const {
    if (!delay_execution()) return kTimer;
    if (!timer) return kDelay;
    if (late[kTimer] == kUnknown) return kTimer;
    if (late[kDelay] == kUnknown) return late[kTimer] > kFineEnough ? kDelay : kTimer;
    return late[kDelay] < late[kTimer] ? kDelay : kTimer;
  }

  void learn(Way w, ns lateness) {
    lateness = std::clamp<ns>(lateness, 0, kLongestLateness);
    late[w] = late[w] == kUnknown ? lateness : late[w] + (lateness - late[w]) / 8;
  }
};

ThreadSleep& thread_sleep() {
  thread_local ThreadSleep sleep;
  return sleep;
}

// Uploads holding the system timer at 1 ms.
std::atomic<int> fine_scopes{0};

std::string microseconds_text(ns t) { return std::to_string((t + 500) / 1000) + " us"; }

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
  ThreadSleep& sleep = thread_sleep();
  LARGE_INTEGER due{};
  due.QuadPart = -std::max<ns>(1, left / 100);  // relative, in 100 ns units
  const Way way = sleep.way();
  bool slept = false;
  if (way == kDelay) {
    slept = delay_execution()(FALSE, &due) >= 0;
  } else if (sleep.timer) {
    slept = SetWaitableTimer(sleep.timer, &due, 0, nullptr, nullptr, FALSE) &&
            WaitForSingleObject(sleep.timer, INFINITE) == WAIT_OBJECT_0;
  }
  if (!slept) {
    Sleep(static_cast<DWORD>(left / 1'000'000));
    return;
  }
  sleep.learn(way, now_ns() - when);
}

void relax() { YieldProcessor(); }

// Outside an upload's FineTimerScope a sleep that is not the high-resolution
// timer's is made as fine as the system timer allows for its own time.
SleepPrecision::SleepPrecision() : saved_(0) {
  const ThreadSleep& sleep = thread_sleep();
  const bool needs_ticks = !(sleep.high_resolution && sleep.way() == kTimer);
  if (needs_ticks && fine_scopes.load() == 0 && timeBeginPeriod(1) == TIMERR_NOERROR) saved_ = 1;
}

SleepPrecision::~SleepPrecision() {
  if (saved_) timeEndPeriod(1);
}

}  // namespace pause_clock

// Held whichever way the pause sleeps: NtDelayExecution and an ordinary
// waitable timer are only as fine as the system timer, and trying one of
// them costs at most a 1 ms tick instead of 15.6 ms. Since Windows 10 2004
// the finer resolution applies to this process alone.
FineTimerScope::FineTimerScope() : held_(timeBeginPeriod(1) == TIMERR_NOERROR) {
  if (held_) ++fine_scopes;
}

FineTimerScope::~FineTimerScope() {
  if (!held_) return;
  --fine_scopes;
  timeEndPeriod(1);
}

PauseTimer pause_timer() {
  const ThreadSleep& sleep = thread_sleep();
  const std::string timer = sleep.high_resolution ? "high-resolution waitable timer"
                            : sleep.timer         ? "waitable timer at timeBeginPeriod(1)"
                                                  : "Sleep at timeBeginPeriod(1)";
  const auto measured = [&](Way w) {
    return sleep.late[w] == kUnknown ? std::string() : " (wakes " + microseconds_text(sleep.late[w]) + " late)";
  };
  const bool delay = sleep.way() == kDelay;
  std::string name = (delay ? "NtDelayExecution at timeBeginPeriod(1)" + measured(kDelay) : timer + measured(kTimer));
  const Way other = delay ? kTimer : kDelay;
  if (sleep.late[other] != kUnknown)
    name += ", not the " + (delay ? timer : std::string("NtDelayExecution")) + measured(other);
  return {name + ", finished on QueryPerformanceCounter", sleep.error};
}

}  // namespace veltra::net
