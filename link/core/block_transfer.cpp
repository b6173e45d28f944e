/*
 * Builds and reads the packets of the block transfer. The sending side makes a size announcement,
 * then block packets that write_block_packet assembles into a caller's buffer; build_block_packet
 * wraps it in a buffer of its own. The receiving side checks each datagram's length before reading
 * fixed offsets, so a short datagram gives nullopt rather than a read past its end.
 */
#include "link/core/block_transfer.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace veltra::link {

Bytes build_announcement(std::size_t size) {
  // The check comes before the shifts, so the three size bytes always hold the whole size; 300 is
  // sent as 00 01 2C.
  if (size > kMaxAnnouncedSize) throw std::invalid_argument("size does not fit in 24 bits: " + std::to_string(size));
  Bytes out(kAnnounceTag.begin(), kAnnounceTag.end());
  out.push_back(0x00);
  out.push_back(static_cast<std::uint8_t>(size >> 16));
  out.push_back(static_cast<std::uint8_t>(size >> 8));
  out.push_back(static_cast<std::uint8_t>(size));
  return out;
}

std::uint16_t byte_sum16(std::span<const std::uint8_t> bytes) {
  std::uint32_t sum = 0;
  for (std::uint8_t b : bytes) sum += b;
  return static_cast<std::uint16_t>(sum);
}

// Rounds up: 257 bytes need (257 + 255) / 256 = 2 blocks.
std::size_t block_count(std::size_t size) { return (size + kBlockSize - 1) / kBlockSize; }

BlockPacket write_block_packet(std::span<std::uint8_t> out, std::string_view tag, std::uint16_t number,
                               std::span<const std::uint8_t> data, std::optional<std::uint16_t> sum_before) {
  if (tag.size() != kBlockTagLength) throw std::invalid_argument("block tag must have 10 characters");
  if (data.empty() || data.size() > kBlockSize) throw std::invalid_argument("a block carries 1 to 256 bytes");
  // For a last block of 10 bytes this is 15 + 10 + 2 = 27.
  const std::size_t length = kBlockHeaderLength + data.size() + (sum_before ? kWholeSumLength : 0);
  // All checks run before any byte is written, so out is never written past.
  if (out.size() < length) throw std::invalid_argument("packet area too small");

  for (std::size_t i = 0; i < tag.size(); ++i) out[i] = static_cast<std::uint8_t>(tag[i]);
  out[10] = 0x00;
  out[11] = static_cast<std::uint8_t>(number >> 8);
  out[12] = static_cast<std::uint8_t>(number);
  // 256 bytes sum to at most 65280, so the block sum never wraps.
  std::uint16_t sum = 0;
  std::uint8_t* dst = out.data() + kBlockHeaderLength;
  for (std::uint8_t b : data) {
    *dst++ = b;
    sum = static_cast<std::uint16_t>(sum + b);
  }
  out[13] = static_cast<std::uint8_t>(sum >> 8);
  out[14] = static_cast<std::uint8_t>(sum);
  if (sum_before) {
    // Wraps in 16 bits like byte_sum16, so passing the running sum of earlier blocks gives
    // byte_sum16 of the whole file.
    const auto whole = static_cast<std::uint16_t>(*sum_before + sum);
    *dst++ = static_cast<std::uint8_t>(whole >> 8);
    *dst = static_cast<std::uint8_t>(whole);
  }
  return {length, sum};
}

Bytes build_block_packet(std::string_view tag, std::uint16_t number, std::span<const std::uint8_t> data,
                         std::optional<std::uint16_t> sum_before) {
  // Sized to the largest packet so the area check always passes, then shrunk to the real length.
  Bytes out(kMaxBlockPacket);
  out.resize(write_block_packet(out, tag, number, data, sum_before).length);
  return out;
}

bool starts_with_tag(std::span<const std::uint8_t> datagram, std::string_view tag) {
  return datagram.size() >= tag.size() &&
         std::equal(tag.begin(), tag.end(), datagram.begin(),
                    [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

std::uint16_t read_u16(std::span<const std::uint8_t> bytes, std::size_t index) {
  // Both readers below check the datagram's length before calling this.
  return static_cast<std::uint16_t>(bytes[index] << 8 | bytes[index + 1]);
}

std::optional<std::size_t> read_announced_size(std::span<const std::uint8_t> announcement) {
  if (announcement.size() < kAnnouncementLength) return std::nullopt;
  const std::size_t at = kAnnounceTag.size() + 1;
  // Skips the 11-byte tag and the 0x00, so the size is read from bytes 12 to 14.
  return std::size_t{announcement[at]} << 16 | std::size_t{read_u16(announcement, at + 1)};
}

std::optional<BlockHeader> read_block_header(std::span<const std::uint8_t> packet) {
  if (packet.size() < kBlockHeaderLength) return std::nullopt;
  // The number is at bytes 11 and 12 and the block sum at 13 and 14.
  const std::size_t at = kBlockTagLength + 1;
  return BlockHeader{read_u16(packet, at), read_u16(packet, at + 2)};
}

}  // namespace veltra::link
