// The block-transfer framing, byte for byte.
#include <gtest/gtest.h>

#include <numeric>
#include <stdexcept>

#include "link/core/block_transfer.h"

using namespace veltra::link;

namespace {

// Byte i is (i * 31 + seed) mod 256, so neighbouring bytes differ and a block is no run of one
// value; seed 7 gives 7, 38, 69, and so on.
Bytes pattern(std::size_t n, unsigned seed = 7) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 31 + seed) & 0xFF);
  return b;
}

}  // namespace

TEST(Announcement, CarriesTheSizeAs24BitsHighByteFirst) {
  const struct {
    std::size_t size;
    std::uint8_t b12, b13, b14;
  } cases[] = {{0, 0x00, 0x00, 0x00},     {1, 0x00, 0x00, 0x01},      {65535, 0x00, 0xFF, 0xFF},
               {65536, 0x01, 0x00, 0x00}, {380000, 0x05, 0xCC, 0x60}, {0xFFFFFF, 0xFF, 0xFF, 0xFF}};
  for (const auto& c : cases) {
    const Bytes a = build_announcement(c.size);
    // Eleven tag bytes, a zero at 11, then the size in bytes 12 to 14; 380000 is 0x05CC60, so 05
    // CC 60.
    const Bytes expected{0x7B, 0x4E, 0x45, 0x57, 0x53, 0x59, 0x53, 0x54, 0x45, 0x4D, 0x7D, 0x00, c.b12, c.b13, c.b14};
    EXPECT_EQ(a, expected) << c.size;
  }
  // A size that does not fit is refused rather than sent cut to 24 bits.
  EXPECT_THROW(build_announcement(0x1000000), std::invalid_argument);
}

TEST(BlockPacket, LayoutOfAMiddleAndALastBlock) {
  const Bytes data = pattern(256);
  const std::uint16_t sum = byte_sum16(data);

  const Bytes middle = build_block_packet(kWebBlockTag, 0x0201, data, std::nullopt);
  // 271 is a 15-byte head (10-byte tag, a zero, 2-byte block number, 2-byte block sum) plus 256
  // data bytes; with nullopt no running sum follows the data.
  ASSERT_EQ(middle.size(), 271u);
  const Bytes head{0x7B,
                   0x46,
                   0x49,
                   0x4C,
                   0x42,
                   0x4C,
                   0x4F,
                   0x43,
                   0x4B,
                   0x7D,
                   0x00,
                   0x02,
                   0x01,
                   static_cast<std::uint8_t>(sum >> 8),
                   static_cast<std::uint8_t>(sum)};
  EXPECT_TRUE(std::equal(head.begin(), head.end(), middle.begin()));
  EXPECT_TRUE(std::equal(data.begin(), data.end(), middle.begin() + 15));

  // The last block ends with the earlier blocks' sum plus its own.
  const Bytes last = build_block_packet(kSystemBlockTag, 0x1234, data, std::uint16_t{0xFFF0});
  // A last block carries two more bytes after the data, so 271 + 2.
  ASSERT_EQ(last.size(), 273u);
  EXPECT_EQ(Bytes(last.begin(), last.begin() + 10), Bytes(kSystemBlockTag.begin(), kSystemBlockTag.end()));
  EXPECT_EQ(last[11], 0x12);
  EXPECT_EQ(last[12], 0x34);
  const auto whole = static_cast<std::uint16_t>(0xFFF0 + sum);  // wraps at 16 bits
  // Bytes 271 and 272 hold the whole sum, high byte first.
  EXPECT_EQ(last[271], whole >> 8);
  EXPECT_EQ(last[272], whole & 0xFF);

  const Bytes one = build_block_packet(kSystemBlockTag, 1, Bytes{0xAB}, std::uint16_t{0x0100});
  EXPECT_EQ(one.size(), 18u);
  // From byte 13: block sum 0x00AB, the one data byte, then 0x0100 + 0xAB = 0x01AB; 15 + 1 + 2 =
  // 18 bytes.
  EXPECT_EQ(Bytes(one.begin() + 13, one.end()), (Bytes{0x00, 0xAB, 0xAB, 0x01, 0xAB}));
}

TEST(BlockPacket, BlockSumOfFullBytesDoesNotWrapAndWholeSumDoes) {
  const Bytes ff(256, 0xFF);
  // 256 bytes of 0xFF sum to 65280 = 0xFF00, which still fits in 16 bits.
  const Bytes p = build_block_packet(kWebBlockTag, 513, ff, std::nullopt);
  EXPECT_EQ(p[13], 0xFF);  // 65280
  EXPECT_EQ(p[14], 0x00);
  // 300 × 255 = 76500 wraps to 76500 − 65536 = 10964.
  EXPECT_EQ(byte_sum16(Bytes(300, 0xFF)), static_cast<std::uint16_t>(300 * 255));
}

TEST(BlockPacket, RefusesWhatNoPacketMayHold) {
  std::array<std::uint8_t, kMaxBlockPacket> area{};
  // Refused in turn: an empty block, 257 data bytes, a 272-byte area that a last block of 256
  // needs 273 for, and an unknown tag.
  EXPECT_THROW(write_block_packet(area, kWebBlockTag, 0, {}, std::nullopt), std::invalid_argument);
  EXPECT_THROW(write_block_packet(area, kWebBlockTag, 0, pattern(257), std::nullopt), std::invalid_argument);
  std::array<std::uint8_t, 272> small{};
  EXPECT_THROW(write_block_packet(small, kWebBlockTag, 0, pattern(256), std::uint16_t{0}), std::invalid_argument);
  EXPECT_THROW(write_block_packet(area, "{BLOCK}", 0, pattern(1), std::nullopt), std::invalid_argument);
}

TEST(BlockCount, CountsPartialBlocks) {
  EXPECT_EQ(block_count(0), 0u);
  EXPECT_EQ(block_count(1), 1u);
  EXPECT_EQ(block_count(256), 1u);
  EXPECT_EQ(block_count(257), 2u);
  // 1484 full blocks hold 379904 bytes; the other 96 bytes make block 1485.
  EXPECT_EQ(block_count(380000), 1485u);
}
