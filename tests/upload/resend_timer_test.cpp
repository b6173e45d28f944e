// The wait before sending again: learnt from round trips, held between its
// floor and the receive timeout.
#include <gtest/gtest.h>

#include <vector>

#include "link/net/resend_timer.h"

using namespace std::chrono_literals;
using std::chrono::microseconds;

TEST(ResendTimer, FollowsTheRoundTripsBetweenFloorAndCeiling) {
  const struct {
    const char* what;
    std::vector<microseconds> round_trips;
    microseconds floor, ceiling, low, high;
  } cases[] = {
      {"nothing measured yet: the whole receive timeout", {}, 2ms, 300ms, 300ms, 300ms},
      {"a LAN's short round trips: the floor", std::vector<microseconds>(50, 200us), 2ms, 300ms, 2ms, 2ms},
      {"a steady slow link: just above its round trip", std::vector<microseconds>(200, 30ms), 2ms, 300ms, 30ms, 33ms},
      {"a jittery link: above its slowest common round trip",
       {10ms, 50ms, 10ms, 50ms, 10ms, 50ms, 10ms, 50ms, 10ms, 50ms, 10ms, 50ms, 10ms, 50ms, 10ms, 50ms},
       2ms,
       300ms,
       50ms,
       150ms},
      {"round trips past the receive timeout: the timeout", std::vector<microseconds>(10, 900ms), 2ms, 300ms, 300ms,
       300ms},
      {"a receive timeout under the floor wins", std::vector<microseconds>(10, 100us), 2ms, 1ms, 1ms, 1ms},
  };
  for (const auto& c : cases) {
    veltra::net::ResendTimer timer(c.floor, c.ceiling);
    for (const auto rt : c.round_trips) timer.learn(rt);
    EXPECT_GE(timer.wait(), c.low) << c.what;
    EXPECT_LE(timer.wait(), c.high) << c.what;
  }
}

TEST(ResendTimer, ASuddenlySlowerUnitIsWaitedForAtOnce) {
  veltra::net::ResendTimer timer(2ms, 300ms);
  for (int i = 0; i < 100; ++i) timer.learn(200us);
  timer.learn(20ms);
  // The deviation jumps with the first slow answer, so the next wait already
  // covers it instead of sending copies until the average catches up.
  EXPECT_GE(timer.wait(), 20ms);
}
