/*
 * Drives UnitProtocol directly with raw datagrams and checks its replies and the state it keeps:
 * settings after reads and writes, the note on the last datagram, and files assembled from
 * uploads. Settings tests compare against the tool's own builders and decoder. Upload tests build
 * announcements and blocks with the uploader-style helpers, then check each block acknowledgement,
 * the recorded file and its sum flags. An upload goes in order: an announcement carrying the size,
 * then 256-byte blocks numbered from 0 for system files or from 513 for web files, with a
 * whole-file sum on the last block.
 */
#include "sim/unit_protocol.h"

#include <gtest/gtest.h>

#include <random>

#include "link/core/codes.h"
#include "link/core/reply.h"
#include "link/core/requests.h"
#include "sim/sim_config.h"
#include "upload_packets.h"

namespace veltra::sim {
namespace {

using link::Bytes;
using link::Code;
using namespace testing;

// Copies the characters as bytes; text holding a 0x00 needs a string_view built with an explicit
// length, since a bare literal stops at its first 0x00.
Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Reads every setting in load order and checks each reply byte for byte against setting_datagram.
// The replies then go through the tool's decoder into an empty settings object, which must end up
// equal to what the unit was built with.
TEST(UnitProtocol, AnswersEveryReadRequestWithTheSettingsValue) {
  const auto settings = default_settings();
  UnitProtocol unit(settings);
  link::UnitSettings read_back{};
  for (const auto& info : link::settings_in_load_order()) {
    SCOPED_TRACE(std::string(info.key));
    const auto replies = unit.handle(link::build_read_request(info.code));
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0], link::setting_datagram(settings, info));
    EXPECT_EQ(replies[0][1], link::byte_of(info.code));  // the reply carries the setting code itself
    EXPECT_EQ(unit.last_note().text, "read " + std::string(info.key));
    ASSERT_TRUE(link::apply_reply(read_back, link::decode_reply(replies[0])));
  }
  // What the tool reads back through its own decoder is what the unit holds.
  EXPECT_EQ(read_back, settings);
}

TEST(UnitProtocol, ReadRequestWithTrailingBytesIsStillAnswered) {
  UnitProtocol unit(default_settings());
  // A read request for HOSTNAME followed by 0x00 and 0x41: bytes after the closing 0x7D do not
  // stop the request being answered.
  const auto replies = unit.handle(Bytes{0x7B, 0x67, 0x7D, 0x00, 0x41});
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0], link::setting_datagram(default_settings(), *link::find_setting(Code::HOSTNAME)));
}

TEST(UnitProtocol, UnitQueryNamesTheUnitOrCarriesTheConfiguredPayload) {
  UnitProtocol named(default_settings());
  // With no payload given, the reply is the header 0x7B 0xC8 0x7D followed by the unit's name
  // text.
  EXPECT_EQ(named.handle(link::build_unit_query()), std::vector<Bytes>{bytes_of("{\xC8}VELTRA unit VELTRA-SIM")});
  // Built with length 3 so the 0x00 stays in the payload; the reply carries it unchanged after the
  // header.
  UnitProtocol custom(default_settings(), std::string("a\0b", 3));
  EXPECT_EQ(custom.handle(link::build_unit_query()), (std::vector<Bytes>{Bytes{0x7B, 0xC8, 0x7D, 'a', 0x00, 'b'}}));
}

// Every write command is answered with nothing, so only the unit's stored settings show the
// effect.
TEST(UnitProtocol, AppliesTheWriteCommandsOfAllWritableSettingsSilently) {
  UnitProtocol unit(default_settings());
  link::UnitSettings wanted;
  wanted.dhcp = true;
  wanted.ntp = false;
  wanted.ntp_static = true;
  wanted.hostname = "node-7";
  wanted.gateway = {10, 0, 0, 1};
  wanted.netmask = {255, 0, 0, 0};
  wanted.static_ip = {10, 1, 2, 3};
  wanted.mac = {0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x01};
  wanted.ntp_server = {10, 0, 0, 9};
  wanted.dynamic_ip = {1, 2, 3, 4};  // has no write command: must stay as it was
  wanted.mail_name = "n@x.org";
  wanted.mail_pass = "pw";
  wanted.mail_smtp = "smtp.x.org";
  wanted.mail_rcpt = "r@x.org";
  for (const auto& info : link::settings_in_write_order())
    EXPECT_TRUE(unit.handle(link::write_command(wanted, info.code)).empty());
  // The expected result keeps the default dynamic_ip, because no write command in write order sets
  // it.
  wanted.dynamic_ip = default_settings().dynamic_ip;
  EXPECT_EQ(unit.settings(), wanted);
}

// Each case starts a fresh unit from the defaults. A case's expected_change says which field the
// datagram must alter, and a null one means nothing changes. Datagrams are the header 0x7B, code,
// 0x7D followed by the value bytes.
TEST(UnitProtocol, WriteEdgeCases) {
  struct Case {
    const char* what;
    Bytes datagram;
    std::function<void(link::UnitSettings&)> expected_change;  // nullptr: nothing changes
  };
  const std::vector<Case> cases = {
      {"flag byte other than 0x01 is off", {0x7B, 0x02, 0x7D, 0x02}, [](auto& s) { s.ntp = false; }},
      {"flag on", {0x7B, 0x01, 0x7D, 0x01}, [](auto& s) { s.dhcp = true; }},
      {"text without a 0x00 runs to the end", bytes_of("{\x03}abc"), [](auto& s) { s.hostname = "abc"; }},
      {"text stops at the first 0x00", bytes_of(std::string_view("{\x03}ab\0cd", 8)),
       [](auto& s) { s.hostname = "ab"; }},
      {"text cut to what the unit's field holds", bytes_of("{\x15}12345678901234567890"),
       [](auto& s) { s.mail_pass = "1234567890123456"; }},
      {"empty text", Bytes{0x7B, 0x03, 0x7D, 0x00}, [](auto& s) { s.hostname = ""; }},
      {"DYNAMIC_IP is read-only", {0x7B, 0x0F, 0x7D, 1, 2, 3, 4}, nullptr},
      {"address with three bytes", {0x7B, 0x0A, 0x7D, 1, 2, 3}, nullptr},
      {"MAC with five bytes", {0x7B, 0x0D, 0x7D, 1, 2, 3, 4, 5}, nullptr},
      {"write without a value", {0x7B, 0x03, 0x7D}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UnitProtocol unit(default_settings());
    auto expected = default_settings();
    if (c.expected_change) c.expected_change(expected);
    EXPECT_TRUE(unit.handle(c.datagram).empty());
    EXPECT_EQ(unit.settings(), expected);
    // Even a datagram that changes nothing, such as one for read-only DYNAMIC_IP or one with a
    // wrong value length, is still noted as a write command rather than dropped as malformed.
    EXPECT_EQ(unit.last_note().kind, DatagramKind::WriteCommand);
  }
}

// None of these gets a reply and none changes the settings; each case gets a fresh unit so one
// case's effect cannot hide another's.
TEST(UnitProtocol, IgnoresMalformedDatagrams) {
  const std::vector<Bytes> cases = {
      {},
      {0x7B},
      {0x7B, 0x67},                    // header cut short
      {0x7D, 0x67, 0x7D},              // wrong opening byte
      {0x7B, 0x67, 0x7B},              // wrong closing byte
      {0x7B, 0x63, 0x7D},              // code 99: no setting, no read request
      {0x7B, 0x00, 0x7D},              // code 0
      {0x7B, 0xFF, 0x7D, 0x02, 0x01},  // a unit's own reply code
      bytes_of("{NEWSYSTEM}\0\0"),     // announcement too short to hold a size
      bytes_of("{NEWSYSTEM"),
  };
  for (const auto& d : cases) {
    UnitProtocol unit(default_settings());
    EXPECT_TRUE(unit.handle(d).empty()) << "length " << d.size();
    EXPECT_EQ(unit.settings(), default_settings());
  }
}

// Random datagrams, many opening with a real tag or header, must never make
// the unit read out of bounds (the sanitizer build watches) or crash.
TEST(UnitProtocol, SurvivesRandomInput) {
  const std::vector<Bytes> prefixes = {{},
                                       bytes_of("{NEWSYSTEM}"),
                                       bytes_of("{SYSBLOCK}"),
                                       bytes_of("{FILBLOCK}"),
                                       {0x7B, 0x03, 0x7D},
                                       {0x7B, 0x0D, 0x7D}};
  std::mt19937 rng(7);
  // One unit takes all 3000 datagrams, so state left by earlier ones, such as a half-finished
  // transfer or changed settings, is part of what later ones meet. The fixed seed 7 makes any
  // failure repeat.
  UnitProtocol unit(default_settings());
  for (int i = 0; i < 3000; ++i) {
    Bytes d = prefixes[static_cast<std::size_t>(i) % prefixes.size()];
    // Every 500th datagram gets 65000 extra bytes and the rest get up to 299. Because i % 6 picks
    // the prefix, the long ones fall in turn on the empty prefix, {SYSBLOCK} and the 0x03 write
    // header.
    const std::size_t extra = i % 500 == 0 ? 65000 : rng() % 300;
    for (std::size_t j = 0; j < extra; ++j) d.push_back(static_cast<std::uint8_t>(rng()));
    const auto replies = unit.handle(d);
    // At most one reply per datagram, whatever it holds.
    EXPECT_LE(replies.size(), 1u);
  }
}

// One parameter set: whether the upload is a system file, and its byte count.
struct Upload {
  bool system;
  std::size_t size;
};

class Transfer : public ::testing::TestWithParam<Upload> {};

TEST_P(Transfer, StoresTheFileAndAcknowledgesEveryBlockByItsNumber) {
  const auto [system, size] = GetParam();
  const Bytes file = patterned_file(size);
  UnitProtocol unit;
  const auto announced = unit.handle(announcement(size));
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(unit.last_note().text, "NEWSYSTEM size " + std::to_string(size));

  // Block numbers start at 0 for system files and at 513 for web files, as block_packet numbers
  // them. Each block is acknowledged with its own number.
  const std::uint16_t first = system ? 0 : 513;
  for (std::size_t k = 0; k < block_count(size); ++k) {
    // The file list stays empty until the last block is in, so a file is recorded only once
    // complete.
    EXPECT_TRUE(unit.files().empty());
    const auto acks = unit.handle(block_packet(system, file, k, plain_sum(file)));
    ASSERT_EQ(acks, std::vector<Bytes>{UnitProtocol::block_ack(static_cast<std::uint16_t>(first + k))}) << k;
  }
  ASSERT_EQ(unit.files().size(), 1u);
  const auto& got = unit.files()[0];
  EXPECT_EQ(got.system, system);
  EXPECT_EQ(got.bytes, file);
  EXPECT_TRUE(got.block_sums_ok);
  EXPECT_TRUE(got.whole_sum_ok);
  EXPECT_EQ(got.whole_sum_received, plain_sum(file));
}

// Sizes cover one byte, exactly one 256-byte block, one byte into a second block (257), a
// four-block web file, and large files of 528 and 1485 blocks.
INSTANTIATE_TEST_SUITE_P(Sizes, Transfer,
                         ::testing::Values(Upload{true, 1}, Upload{true, 256}, Upload{true, 257}, Upload{false, 1000},
                                           Upload{true, 134999}, Upload{false, 380000}));

// The unit shares its framing and sums with the tool, so these bytes are
// written out by hand: a change to the shared layout cannot pass unseen.
TEST(UnitProtocol, UploadOfFixedBytes) {
  UnitProtocol unit;
  // The tag, then a 0x00, then the size in three bytes with the most significant first: 0x00 0x00
  // 0x03 announces 3 bytes.
  const Bytes announce = bytes_of(std::string_view("{NEWSYSTEM}\0\0\0\3", 15));
  // The announcement is answered with 0xFF 0xFF in the place where a block acknowledgement carries
  // its number.
  EXPECT_EQ(unit.handle(announce), (std::vector<Bytes>{{0x7B, 0xFF, 0x7D, 0xFF, 0xFF}}));
  // Number 513, block sum 0x0102, three bytes, whole-file sum 0x0102.
  const Bytes block = bytes_of(std::string_view("{FILBLOCK}\0\x02\x01\x01\x02\x01\x02\xFF\x01\x02", 20));
  // The acknowledgement is 0x7B 0xFF 0x7D followed by the block number big-endian, so 513 gives
  // 0x02 0x01. The sum 0x0102 is 0x01 + 0x02 + 0xFF = 258, so it checks both as the block sum and
  // as the whole-file sum.
  EXPECT_EQ(unit.handle(block), (std::vector<Bytes>{{0x7B, 0xFF, 0x7D, 0x02, 0x01}}));
  ASSERT_EQ(unit.files().size(), 1u);
  EXPECT_EQ(unit.files()[0].bytes, (Bytes{0x01, 0x02, 0xFF}));
  EXPECT_TRUE(unit.files()[0].whole_sum_ok);
  EXPECT_TRUE(unit.files()[0].block_sums_ok);
  // A {FILBLOCK} upload is recorded with system false.
  EXPECT_FALSE(unit.files()[0].system);
}

// The reply differs from the acknowledgement of either first block number, so a sender cannot
// mistake the announcement's answer for an accepted block.
TEST(UnitProtocol, AnnouncementReplyIsNoAcknowledgementOfAFirstBlock) {
  UnitProtocol unit;
  const auto replies = unit.handle(announcement(1000));
  ASSERT_EQ(replies.size(), 1u);
  for (std::uint16_t first : {std::uint16_t{0}, std::uint16_t{513}})
    EXPECT_NE(replies[0], UnitProtocol::block_ack(first));
}

TEST(UnitProtocol, EmptyUploadSendsNoBlockAndRecordsNoFile) {
  UnitProtocol unit;
  // A size of 0 gives zero blocks, yet the announcement is still answered and noted.
  EXPECT_EQ(unit.handle(announcement(0)).size(), 1u);
  EXPECT_EQ(unit.last_note().text, "NEWSYSTEM size 0");
  // Any block is out of range for an empty file.
  EXPECT_EQ(unit.handle(block_packet(true, Bytes{1}, 0, 1)), std::vector<Bytes>{UnitProtocol::block_ack(0xFFFF)});
  EXPECT_TRUE(unit.files().empty());
}

// Block 0, number 513, is sent twice but still fills bytes 0-255 only once. The unit checks the
// whole-file sum against the stored file, so a last-block sum that counts block 0 twice fails,
// while every block sum passes.
TEST(UnitProtocol, RepeatedBlockIsAcknowledgedAgainAndStoredOnce) {
  const Bytes file = patterned_file(600);
  UnitProtocol unit;
  unit.handle(announcement(file.size()));
  unit.handle(block_packet(false, file, 0, 0));
  EXPECT_EQ(unit.handle(block_packet(false, file, 0, 0)), std::vector<Bytes>{UnitProtocol::block_ack(513)});
  unit.handle(block_packet(false, file, 1, 0));
  // A sender that counts the repeat again in its whole-file sum disagrees
  // with the unit, which counts every byte once; the file itself is intact.
  const auto sum_with_repeat = static_cast<std::uint16_t>(plain_sum(file) + plain_sum(file, 0, 256));
  // sum_with_repeat is plain_sum(file) plus the sum of the first 256 bytes, cut to 16 bits.
  unit.handle(block_packet(false, file, 2, sum_with_repeat));
  // The last block sent again after its acknowledgement was lost: answered
  // again, and the finished file is not recorded a second time.
  EXPECT_EQ(unit.handle(block_packet(false, file, 2, sum_with_repeat)),
            std::vector<Bytes>{UnitProtocol::block_ack(515)});
  ASSERT_EQ(unit.files().size(), 1u);
  EXPECT_EQ(unit.files()[0].bytes, file);
  EXPECT_TRUE(unit.files()[0].block_sums_ok);
  EXPECT_FALSE(unit.files()[0].whole_sum_ok);
  EXPECT_EQ(unit.files()[0].whole_sum_received, sum_with_repeat);
}

// Each case sends an accepted block 0 of a 700-byte, three-block system file, then one bad packet.
// The reply repeats block 0's acknowledgement and the note says rejected. Resending the real block
// 1 and then the last block still finishes the file.
TEST(UnitProtocol, RejectedBlocksAreAnsweredWithTheLastAcceptedNumber) {
  const Bytes file = patterned_file(700);
  struct Case {
    const char* what;
    std::function<Bytes()> packet;
  };
  const std::vector<Case> cases = {
      {"bad block sum",
       [&] {
         auto p = block_packet(true, file, 1, 0);
         // A packet holds ten tag bytes and a 0x00, then the number at 11-12, the block sum at
         // 13-14 and data from 15, so this flips the low byte of the block sum.
         p[14] ^= 0x01;
         return p;
       }},
      {"data byte corrupted",
       [&] {
         auto p = block_packet(true, file, 1, 0);
         // Byte 20 is the sixth data byte, so the block's data no longer matches its sum.
         p[20] ^= 0x40;
         return p;
       }},
      {"one data byte short",
       [&] {
         auto p = block_packet(true, file, 1, 0);
         // Block 1 is not the last block and carries no whole-file sum, so this removes a real
         // data byte.
         p.pop_back();
         return p;
       }},
      {"last block without the whole-file sum",
       [&] {
         auto p = block_packet(true, file, 2, 0);
         // Block 2 holds the last 188 bytes; this strips the trailing whole-file sum.
         p.resize(p.size() - 2);
         return p;
       }},
      {"number past the file", [&] { return block_packet(true, patterned_file(1000), 3, 0); }},
      {"web block in a system transfer", [&] { return block_packet(false, file, 1, 0); }},
      {"header only", [&] { return bytes_of(std::string_view("{SYSBLOCK}\0\0\1", 13)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UnitProtocol unit;
    unit.handle(announcement(file.size()));
    ASSERT_EQ(unit.handle(block_packet(true, file, 0, 0)), std::vector<Bytes>{UnitProtocol::block_ack(0)});
    EXPECT_EQ(unit.handle(c.packet()), std::vector<Bytes>{UnitProtocol::block_ack(0)});
    EXPECT_NE(unit.last_note().text.find("rejected"), std::string::npos);
    // The sender repeats the block and the transfer completes.
    EXPECT_EQ(unit.handle(block_packet(true, file, 1, 0)), std::vector<Bytes>{UnitProtocol::block_ack(1)});
    unit.handle(block_packet(true, file, 2, plain_sum(file)));
    ASSERT_EQ(unit.files().size(), 1u);
    EXPECT_EQ(unit.files()[0].bytes, file);
  }
}

// While no block has been accepted, a rejected block is answered with number 0xFFFF.
TEST(UnitProtocol, BadSumBeforeAnyAcceptedBlockIsAnsweredWithNoBlock) {
  const Bytes file = patterned_file(300);
  UnitProtocol unit;
  unit.handle(announcement(file.size()));
  auto p = block_packet(false, file, 0, 0);
  // Flips the high byte of block 0's sum.
  p[13] ^= 0x01;
  EXPECT_EQ(unit.handle(p), std::vector<Bytes>{UnitProtocol::block_ack(0xFFFF)});
  unit.handle(block_packet(false, file, 0, 0));
  unit.handle(block_packet(false, file, 1, plain_sum(file)));
  ASSERT_EQ(unit.files().size(), 1u);
  EXPECT_EQ(unit.files()[0].bytes, file);
  EXPECT_FALSE(unit.files()[0].block_sums_ok);  // the sender did send a corrupted block
  EXPECT_TRUE(unit.files()[0].whole_sum_ok);
}

// Without an announcement there is no transfer, so even a complete one-block file is answered with
// 0xFFFF and not stored.
TEST(UnitProtocol, BlocksWithoutAnnouncementAreNotStored) {
  UnitProtocol unit;
  const Bytes file = patterned_file(10);
  EXPECT_EQ(unit.handle(block_packet(true, file, 0, plain_sum(file))),
            std::vector<Bytes>{UnitProtocol::block_ack(0xFFFF)});
  EXPECT_TRUE(unit.files().empty());
}

// The second announcement replaces the first transfer and forgets the old file's accepted block 0.
// The acknowledgement therefore falls back to 0xFFFF, and the 300-byte file then finishes with all
// block sums intact.
TEST(UnitProtocol, NewAnnouncementDropsTheTransferInProgress) {
  const Bytes old_file = patterned_file(1000);
  const Bytes new_file(300, 0xAB);
  UnitProtocol unit;
  unit.handle(announcement(old_file.size()));
  unit.handle(block_packet(true, old_file, 0, 0));
  unit.handle(announcement(new_file.size()));
  EXPECT_NE(unit.last_note().text.find("dropped"), std::string::npos);
  // Block 2 of the old transfer no longer fits.
  EXPECT_EQ(unit.handle(block_packet(true, old_file, 2, 0)), std::vector<Bytes>{UnitProtocol::block_ack(0xFFFF)});
  unit.handle(block_packet(true, new_file, 0, 0));
  unit.handle(block_packet(true, new_file, 1, plain_sum(new_file)));
  ASSERT_EQ(unit.files().size(), 1u);
  EXPECT_EQ(unit.files()[0].bytes, new_file);
  EXPECT_TRUE(unit.files()[0].block_sums_ok);
}

// A 600-byte file has blocks 0-2. Sending only block 2, which carries the whole-file sum, makes
// the unit record the file at once with both sum flags false, since blocks 0 and 1 never arrived.
TEST(UnitProtocol, LastBlockBeforeTheOthersRecordsAnIncompleteFile) {
  const Bytes file = patterned_file(600);
  UnitProtocol unit;
  unit.handle(announcement(file.size()));
  EXPECT_EQ(unit.handle(block_packet(true, file, 2, plain_sum(file))), std::vector<Bytes>{UnitProtocol::block_ack(2)});
  ASSERT_EQ(unit.files().size(), 1u);
  EXPECT_FALSE(unit.files()[0].block_sums_ok);
  EXPECT_FALSE(unit.files()[0].whole_sum_ok);
}

// A unit that serves for days keeps only its latest uploads in memory.
TEST(UnitProtocol, KeepsOnlyTheMostRecentFinishedUploads) {
  // History keeps 3 files here. Seven one-block files of 100 to 106 bytes, alternating system and
  // web, are each finished by their single block.
  UnitProtocol unit(default_settings(), {}, HistoryLimits{3, 1 << 20});
  std::vector<Bytes> sent;
  for (std::size_t i = 0; i < 7; ++i) {
    sent.push_back(patterned_file(100 + i));
    unit.handle(announcement(sent.back().size()));
    unit.handle(block_packet(i % 2 == 0, sent.back(), 0, plain_sum(sent.back())));
  }
  // added() counts every finished upload, including those the limit has since dropped.
  EXPECT_EQ(unit.files().added(), 7u);
  ASSERT_EQ(unit.files().size(), 3u);
  // The kept files are the last three sent, oldest first: sent[4], sent[5] and sent[6].
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(unit.files()[k].bytes, sent[4 + k]) << k;
}

}  // namespace
}  // namespace veltra::sim
