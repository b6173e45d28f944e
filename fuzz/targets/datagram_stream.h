#pragma once
// One fuzz input as a sequence of datagrams: each is a two-byte length (high
// byte first, taken modulo 512 so that whole block packets fit) followed by
// that many bytes; a length that runs past the end takes what is left.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace veltra::fuzz {

inline constexpr std::size_t kMaxStreamDatagram = 512;

inline std::vector<std::span<const std::uint8_t>> split_datagrams(std::span<const std::uint8_t> input) {
  std::vector<std::span<const std::uint8_t>> out;
  std::size_t pos = 0;
  while (pos + 2 <= input.size()) {
    const std::size_t want = ((std::size_t{input[pos]} << 8) | input[pos + 1]) % kMaxStreamDatagram;
    pos += 2;
    const std::size_t n = std::min(want, input.size() - pos);
    out.push_back(input.subspan(pos, n));
    pos += n;
  }
  return out;
}

// The inverse, for writing seed files.
template <typename Datagrams>
std::vector<std::uint8_t> join_datagrams(const Datagrams& datagrams) {
  std::vector<std::uint8_t> out;
  for (const auto& d : datagrams) {
    out.push_back(static_cast<std::uint8_t>(d.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(d.size() & 0xFF));
    out.insert(out.end(), d.begin(), d.end());
  }
  return out;
}

}  // namespace veltra::fuzz
