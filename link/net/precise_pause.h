#pragma once
// A pause of at least the given time that ends hardly later. A plain sleep
// wakes tens of microseconds late on Linux (timer slack and wake-up latency)
// and a whole 15.6 ms timer tick late on Windows, which adds up over thousands
// of blocks; this one sleeps to shortly before the deadline and waits out the
// rest, learning per thread how early to wake.
#include <chrono>
#include <functional>
#include <string>

namespace veltra::net {

// `meanwhile`, when given, runs once shortly before the end (alone, after the
// sleep and before the last stretch is waited out; beside other uploads,
// after the sleep): what a driver has to do before the packet leaves (look
// at the socket) then costs the pause's idle time instead of adding to it.
// Its time counts in the learnt lead, so the pause still ends on time.
void pause_at_least(std::chrono::nanoseconds duration, const std::function<void()>& meanwhile = {});

// Held by each upload for its whole run. The busy wait at the end of a pause
// keeps one upload's blocks on time but holds a core; while several uploads
// of this process run at once they share the cores, so their pauses sleep to
// the end instead, and the socket watch before a reply is left out.
class SharedPacing {
 public:
  SharedPacing();
  ~SharedPacing();
  SharedPacing(const SharedPacing&) = delete;
  SharedPacing& operator=(const SharedPacing&) = delete;
};

// True while at most one upload of this process runs.
bool pacing_alone();

// Where a fine sleep needs the system timer's resolution raised (Windows:
// timeBeginPeriod(1), for whichever of its sleeps wakes closer to the
// deadline), holds it while alive: an upload keeps one for its whole run.
// Elsewhere it does nothing.
class FineTimerScope {
 public:
  FineTimerScope();
  ~FineTimerScope();
  FineTimerScope(const FineTimerScope&) = delete;
  FineTimerScope& operator=(const FineTimerScope&) = delete;

 private:
  [[maybe_unused]] bool held_;  // read only where a platform holds the timer
};

// What the pause sleeps on here, on this thread (where the platform offers
// more than one way, the one its sleeps so far chose). error is empty when
// every platform call needed for it succeeded; otherwise it names the call
// and the system's text.
struct PauseTimer {
  std::string name;
  std::string error;
};
PauseTimer pause_timer();

}  // namespace veltra::net
