#pragma once
// The platform half of the precise pause: a monotonic clock, an absolute
// sleep on it and what makes that sleep as fine as the platform allows.
#include <cstdint>

namespace veltra::net::pause_clock {

using ns = std::int64_t;

ns now_ns();
// Sleeps until about `when`, possibly a little later, never much earlier.
void sleep_until_ns(ns when);
// One short breath of a busy wait.
void relax();

// Lives around one sleep: makes it as fine as the platform can for that time.
class SleepPrecision {
 public:
  SleepPrecision();
  ~SleepPrecision();
  SleepPrecision(const SleepPrecision&) = delete;
  SleepPrecision& operator=(const SleepPrecision&) = delete;

 private:
  long saved_;
};

}  // namespace veltra::net::pause_clock
