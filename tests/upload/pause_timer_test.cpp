// The 1 ms pause before every block, on the platform's own timer: the calls
// it needs succeed, and it lasts at least 1 ms, and far less than Windows'
// default 15.6 ms timer tick that a sleep without the fine timer waits for.
// How close to 1 ms it comes is a figure for bench/upload_bench, not a test:
// on a quiet machine the median is 1.00-1.2 ms, but under wine beside other
// builds it was seen at 2.6 ms.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "link/net/precise_pause.h"

namespace {

using Ms = std::chrono::duration<double, std::milli>;

std::vector<double> timed_pauses(int count) {
  std::vector<double> out;
  for (int i = 0; i < count; ++i) {
    const auto start = std::chrono::steady_clock::now();
    veltra::net::pause_at_least(std::chrono::milliseconds(1));
    out.push_back(Ms(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(PauseTimer, PlatformCallsSucceed) {
  const auto timer = veltra::net::pause_timer();
  EXPECT_EQ(timer.error, "") << timer.name;
  std::printf("pause timer: %s\n", timer.name.c_str());
}

// Half the default tick: a loaded machine stays below it, a pause that falls
// back to the coarse timer does not.
constexpr double kCoarseTimerMs = 15.6 / 2;

TEST(PauseTimer, OneMillisecondLastsAtLeastThatAndFarLessThanATimerTick) {
  const std::vector<double> d = timed_pauses(200);
  const double median = d[d.size() / 2];
  std::printf("1 ms pause over 200: min %.3f ms, median %.3f ms, 90th %.3f ms, max %.3f ms\n", d.front(), median,
              d[d.size() * 9 / 10], d.back());
  EXPECT_GE(d.front(), 1.0);
  EXPECT_LE(median, kCoarseTimerMs);
}

TEST(PauseTimer, HoldsInsideAnUploadScope) {
  const veltra::net::FineTimerScope upload;
  const std::vector<double> d = timed_pauses(50);
  EXPECT_GE(d.front(), 1.0);
  EXPECT_LE(d[d.size() / 2], kCoarseTimerMs);
}

}  // namespace
