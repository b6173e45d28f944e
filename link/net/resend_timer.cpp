#include "link/net/resend_timer.h"

#include <algorithm>

namespace veltra::net {

ResendTimer::ResendTimer(std::chrono::microseconds floor, std::chrono::microseconds ceiling)
    : floor_(floor), ceiling_(ceiling) {}

void ResendTimer::learn(std::chrono::microseconds round_trip) {
  round_trip = std::max(round_trip, std::chrono::microseconds(0));
  if (!measured_) {
    smoothed_ = round_trip;
    deviation_ = round_trip / 2;
    measured_ = true;
    return;
  }
  // Gains of 1/4 and 1/8, as TCP uses them.
  const auto off = smoothed_ > round_trip ? smoothed_ - round_trip : round_trip - smoothed_;
  deviation_ = (3 * deviation_ + off) / 4;
  smoothed_ = (7 * smoothed_ + round_trip) / 8;
}

std::chrono::microseconds ResendTimer::wait() const {
  if (!measured_) return ceiling_;
  // The ceiling wins over the floor when a very short receive timeout puts
  // it below the floor.
  return std::min(std::max(smoothed_ + 4 * deviation_, floor_), ceiling_);
}

}  // namespace veltra::net
