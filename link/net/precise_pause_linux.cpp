#include <sys/prctl.h>
#include <time.h>

#include "link/net/pause_clock.h"
#include "link/net/precise_pause.h"

namespace veltra::net {
namespace pause_clock {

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

void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Timer slack lets the kernel defer a wake-up by 50 us by default; it is
// lowered for the pause only and restored, so the thread's other timers
// (an event loop's, say) keep their usual batching.
SleepPrecision::SleepPrecision() : saved_(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0)) {
  if (saved_ > 1) prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
}

SleepPrecision::~SleepPrecision() {
  if (saved_ > 1) prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(saved_), 0, 0, 0);
}

}  // namespace pause_clock

// Linux timers are fine already; nothing system-wide to hold.
FineTimerScope::FineTimerScope() : held_(false) {}
FineTimerScope::~FineTimerScope() = default;

PauseTimer pause_timer() { return {"clock_nanosleep on CLOCK_MONOTONIC, timer slack 1 ns", {}}; }

}  // namespace veltra::net
