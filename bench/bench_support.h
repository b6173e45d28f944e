#pragma once
// Small helpers the benchmarks share.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "link/core/bytes.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

inline double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Bytes that look like a compressed file: no run or pattern a sum could miss.
inline veltra::link::Bytes fileBytes(std::size_t size, std::uint32_t seed) {
  veltra::link::Bytes b(size);
  std::uint32_t x = seed;
  for (auto& byte : b) {
    x = x * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(x >> 24);
  }
  return b;
}

}  // namespace bench
