#pragma once
// A pause of at least the given time that ends hardly later. A plain sleep
// wakes tens of microseconds late (timer slack and wake-up latency), which
// adds up over thousands of blocks; this one sleeps to shortly before the
// deadline and waits out the rest, learning per thread how early to wake.
#include <chrono>

namespace veltra::net {

void pause_at_least(std::chrono::nanoseconds duration);

}  // namespace veltra::net
