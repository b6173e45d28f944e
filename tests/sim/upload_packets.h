#pragma once
// Builds block-transfer datagrams the way an uploader does, for driving the
// simulated unit in tests.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "link/core/bytes.h"

namespace veltra::sim::testing {

inline link::Bytes announcement(std::size_t size) {
  const std::string_view tag = "{NEWSYSTEM}";
  link::Bytes out(tag.begin(), tag.end());
  out.push_back(0x00);
  out.push_back(static_cast<std::uint8_t>(size >> 16));
  out.push_back(static_cast<std::uint8_t>(size >> 8));
  out.push_back(static_cast<std::uint8_t>(size));
  return out;
}

inline std::uint16_t plain_sum(const link::Bytes& bytes, std::size_t from = 0, std::size_t count = SIZE_MAX) {
  unsigned sum = 0;
  for (std::size_t i = from; i < bytes.size() && i - from < count; ++i) sum += bytes[i];
  return static_cast<std::uint16_t>(sum);
}

inline void put16(link::Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

// The k-th block packet of a file (k from 0); the last one carries whole_sum.
inline link::Bytes block_packet(bool system, const link::Bytes& file, std::size_t k, std::uint16_t whole_sum) {
  const std::string_view tag = system ? "{SYSBLOCK}" : "{FILBLOCK}";
  const std::uint16_t number = static_cast<std::uint16_t>((system ? 0 : 513) + k);
  const std::size_t offset = k * 256;
  const std::size_t n = std::min<std::size_t>(256, file.size() - offset);
  link::Bytes out(tag.begin(), tag.end());
  out.push_back(0x00);
  put16(out, number);
  put16(out, plain_sum(file, offset, n));
  out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(offset),
             file.begin() + static_cast<std::ptrdiff_t>(offset + n));
  if (offset + n == file.size()) put16(out, whole_sum);
  return out;
}

inline std::size_t block_count(std::size_t size) { return (size + 255) / 256; }

// Bytes that differ from block to block, so a block stored at the wrong
// offset shows.
inline link::Bytes patterned_file(std::size_t size) {
  link::Bytes file(size);
  for (std::size_t i = 0; i < size; ++i) file[i] = static_cast<std::uint8_t>((i * 7 + i / 256) & 0xFF);
  return file;
}

}  // namespace veltra::sim::testing
