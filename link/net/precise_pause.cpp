#include "link/net/precise_pause.h"

#include <algorithm>
#include <atomic>

#include "link/net/pause_clock.h"

namespace veltra::net {
namespace {

using pause_clock::ns;

// How late this thread's sleeps wake, smoothed; the sleep aims this much
// (plus a little) before the deadline so that only a short wait is left.
thread_local ns wake_latency = 60'000;
constexpr ns kMinLead = 10'000;
constexpr ns kMaxLead = 300'000;

std::atomic<int> uploads_running{0};

}  // namespace

SharedPacing::SharedPacing() { ++uploads_running; }
SharedPacing::~SharedPacing() { --uploads_running; }

bool pacing_alone() { return uploads_running.load(std::memory_order_relaxed) <= 1; }

void pause_at_least(std::chrono::nanoseconds duration, const std::function<void()>& meanwhile) {
  const ns start = pause_clock::now_ns();
  const ns deadline = start + std::max<ns>(0, duration.count());
  if (!pacing_alone()) {
    // The sleep may end a little late, never early: a wake-up before the
    // deadline sleeps on.
    {
      const pause_clock::SleepPrecision precision;
      while (pause_clock::now_ns() < deadline) pause_clock::sleep_until_ns(deadline);
    }
    if (meanwhile) meanwhile();
    return;
  }
  const ns lead = std::clamp(wake_latency + wake_latency / 4, kMinLead, kMaxLead);
  const ns wake_target = deadline - lead;
  if (wake_target > start) {
    {
      pause_clock::SleepPrecision precision;
      pause_clock::sleep_until_ns(wake_target);
    }
    if (meanwhile) meanwhile();
    const ns late = std::clamp<ns>(pause_clock::now_ns() - wake_target, 0, kMaxLead);
    wake_latency += (late - wake_latency) / 8;
  } else if (meanwhile) {
    meanwhile();
  }
  // The last stretch, usually a few tens of microseconds, is waited out.
  while (pause_clock::now_ns() < deadline) pause_clock::relax();
}

}  // namespace veltra::net
