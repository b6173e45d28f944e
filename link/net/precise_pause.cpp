#include "link/net/precise_pause.h"

#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <cstdint>

namespace veltra::net {
namespace {

using ns = std::int64_t;

ns now_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return ns{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

void sleep_until_ns(ns when) {
  const timespec t{static_cast<time_t>(when / 1'000'000'000), static_cast<long>(when % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != 0) {
    // interrupted by a signal: sleep on to the same point
  }
}

// How late this thread's sleeps wake, smoothed; the sleep aims this much
// (plus a little) before the deadline so that only a short wait is left.
thread_local ns wake_latency = 60'000;
constexpr ns kMinLead = 10'000;
constexpr ns kMaxLead = 300'000;

// Timer slack lets the kernel defer a wake-up by 50 us by default; it is
// lowered for the pause only and restored, so the thread's other timers
// (an event loop's, say) keep their usual batching.
class TightTimerSlack {
 public:
  TightTimerSlack() : saved_(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0)) {
    if (saved_ > 1) prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
  }
  ~TightTimerSlack() {
    if (saved_ > 1) prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(saved_), 0, 0, 0);
  }
  TightTimerSlack(const TightTimerSlack&) = delete;
  TightTimerSlack& operator=(const TightTimerSlack&) = delete;

 private:
  int saved_;
};

}  // namespace

void pause_at_least(std::chrono::nanoseconds duration) {
  const ns start = now_ns();
  const ns deadline = start + std::max<ns>(0, duration.count());
  const ns lead = std::clamp(wake_latency + wake_latency / 4, kMinLead, kMaxLead);
  const ns wake_target = deadline - lead;
  if (wake_target > start) {
    TightTimerSlack slack;
    sleep_until_ns(wake_target);
    const ns late = std::clamp<ns>(now_ns() - wake_target, 0, kMaxLead);
    wake_latency += (late - wake_latency) / 8;
  }
  // The last stretch, usually a few tens of microseconds, is waited out.
  while (now_ns() < deadline) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
}

}  // namespace veltra::net
