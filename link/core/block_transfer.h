#pragma once
// The block transfer that carries a system file or a web server file to a
// unit: a size announcement, then numbered blocks of 256 bytes, each with the
// sum of its bytes, the last one also with the sum of the whole file.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "link/core/bytes.h"

namespace veltra::link {

inline constexpr std::size_t kBlockSize = 256;
inline constexpr std::size_t kAnnouncementLength = 15;
inline constexpr std::size_t kBlockHeaderLength = 15;  // tag, 0x00, number, block sum
inline constexpr std::size_t kWholeSumLength = 2;
inline constexpr std::size_t kMaxBlockPacket = kBlockHeaderLength + kBlockSize + kWholeSumLength;  // 273
// The announcement carries the size in three bytes.
inline constexpr std::size_t kMaxAnnouncedSize = 0xFFFFFF;

inline constexpr std::string_view kAnnounceTag = "{NEWSYSTEM}";
inline constexpr std::string_view kSystemBlockTag = "{SYSBLOCK}";
inline constexpr std::string_view kWebBlockTag = "{FILBLOCK}";
inline constexpr std::size_t kBlockTagLength = 10;

// "{NEWSYSTEM}", 0x00 and the size as 24 bits, high byte first. Sizes that do
// not fit in 24 bits are refused (std::invalid_argument) rather than cut.
Bytes build_announcement(std::size_t size);

// The sum of the bytes, each unsigned, kept in 16 bits (wrapping).
std::uint16_t byte_sum16(std::span<const std::uint8_t> bytes);

// How many block packets a file of this size needs (0 for an empty file).
std::size_t block_count(std::size_t size);

// Assembles one block packet into out from index 0 and returns its length:
// tag, 0x00, number and block sum (high bytes first) and the data (1 to 256
// bytes). The last block of a file is marked by giving the sum of the file's
// bytes before it; the packet then ends with the whole-file sum, that sum
// plus this block's. The block sum is built in the same pass that copies the
// data. out must hold kMaxBlockPacket bytes.
struct BlockPacket {
  std::size_t length;
  std::uint16_t block_sum;
};
BlockPacket write_block_packet(std::span<std::uint8_t> out, std::string_view tag, std::uint16_t number,
                               std::span<const std::uint8_t> data, std::optional<std::uint16_t> sum_before);

// The same as a byte string of its own.
Bytes build_block_packet(std::string_view tag, std::uint16_t number, std::span<const std::uint8_t> data,
                         std::optional<std::uint16_t> sum_before);

// The receiving side, for a datagram that may be anything: whether it opens
// with a tag, and what an announcement or a block packet's header says.
// nullopt when the datagram is too short to hold them.
bool starts_with_tag(std::span<const std::uint8_t> datagram, std::string_view tag);
std::optional<std::size_t> read_announced_size(std::span<const std::uint8_t> announcement);
struct BlockHeader {
  std::uint16_t number;
  std::uint16_t block_sum;
};
std::optional<BlockHeader> read_block_header(std::span<const std::uint8_t> packet);
// The two bytes at index as a 16-bit number, high byte first; index + 1 must
// be inside bytes.
std::uint16_t read_u16(std::span<const std::uint8_t> bytes, std::size_t index);

}  // namespace veltra::link
