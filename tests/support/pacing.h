#pragma once
// Checks that datagrams went out paced, from the times a unit received them.
// A receive time is the send time plus a delivery delay that a loaded
// machine stretches (under wine beside other builds one command arrived
// 41 ms late, so its gap read 59 ms and the next one 141 ms). So each gap
// only has to show that a pause was there at all, and the span from the
// first to the last command that the pauses were whole: together they fail
// on a missing pause or a short one, and pass however late one datagram is
// handed over, up to half a pause.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <vector>

namespace veltra::tests {

inline void expect_paced(const std::vector<std::chrono::steady_clock::time_point>& at,
                         std::chrono::milliseconds pause) {
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  for (std::size_t i = 1; i < at.size(); ++i) {
    EXPECT_GE(duration_cast<milliseconds>(at[i] - at[i - 1]).count(), (pause / 2).count())
        << "no pause before datagram " << i + 1;
  }
  if (at.size() < 2) return;
  const auto whole = pause * static_cast<int>(at.size() - 1);
  EXPECT_GE(duration_cast<milliseconds>(at.back() - at.front()).count(), (whole - pause / 2).count())
      << "the pauses between " << at.size() << " datagrams were short";
}

}  // namespace veltra::tests
