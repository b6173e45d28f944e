/*
 * Tests the container's layout byte by byte. It is a lead byte 0x5A, then one entry per member: a
 * length byte, the name, a three-byte size and a three-byte offset from the start of the file,
 * both high byte first. A 0x00 end byte follows, then the members' data back to back in entry
 * order. write_container and build_header produce this and refuse what it cannot hold;
 * read_container parses it back or names a ReadFault. The tests check exact bytes against
 * hand-worked sizes, a round trip, each fault, and every truncation of one good container and
 * random damage to it.
 */
#include <gtest/gtest.h>

#include <random>

#include "tests/wsf/results.h"
#include "wsf/format/container.h"

using namespace veltra::wsf;
using namespace veltra::wsf::testing;

namespace {

Bytes bytes(std::initializer_list<int> v) {
  Bytes out;
  for (int b : v) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}
Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }
Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// Distinct content, so a member copied to the wrong place shows.
Bytes pattern(std::size_t size, std::uint8_t seed) {
  Bytes out(size);
  // 7 is odd, so i*7 takes every byte value once in each 256-byte run, and i>>8 lifts each run by
  // one: byte 0 is seed and byte 256 is seed+1, so data shifted by a whole run still differs.
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 8));
  return out;
}
Bytes slice(const Bytes& b, std::size_t from, std::size_t count) {
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(from + count));
}
// A failed write shows its reason through the EXPECT and yields an empty vector, so the caller's
// size checks fail instead of reading an absent value.
Bytes build(const std::vector<Member>& members) {
  auto result = write_container(members);
  EXPECT_TRUE(result) << reason_of(result);
  return result ? *result : Bytes{};
}

}  // namespace

TEST(WsfWriter, OneMemberOf1000Bytes) {
  const Bytes data = pattern(1000, 3);
  const Bytes file = build({{"index.htm", data}});
  // 18 is the lead byte, the length byte, 9 name bytes, 6 bytes of size and offset, and the end
  // byte; 1000 is 00 03 E8, and the data starts at 18, written 00 00 12.
  ASSERT_EQ(file.size(), 1018u);
  EXPECT_EQ(slice(file, 0, 18),
            concat({bytes({0x5A, 0x09}), text("index.htm"), bytes({0x00, 0x03, 0xE8, 0x00, 0x00, 0x12, 0x00})}));
  EXPECT_EQ(slice(file, 18, 1000), data);
}

TEST(WsfWriter, TwoMembersHaveAbsoluteOffsets) {
  const Bytes first = pattern(1000, 1);
  const Bytes second = pattern(70000, 2);
  const Bytes file = build({{"index.htm", first}, {"logo.gif", second}});
  // The header is 1 + 16 + 15 + 1 = 33, so the first member starts at 0x21 and the second at 33 +
  // 1000 = 1033, written 00 04 09; 70000 is 01 11 70, and byte 32 is the end byte.
  ASSERT_EQ(file.size(), 71033u);
  EXPECT_EQ(slice(file, 0, 33),
            concat({bytes({0x5A, 0x09}), text("index.htm"), bytes({0x00, 0x03, 0xE8, 0x00, 0x00, 0x21, 0x08}),
                    text("logo.gif"), bytes({0x01, 0x11, 0x70, 0x00, 0x04, 0x09, 0x00})}));
  EXPECT_EQ(file[32], 0x00);
  EXPECT_EQ(slice(file, 33, 1000), first);
  EXPECT_EQ(slice(file, 1033, 70000), second);
}

TEST(WsfWriter, SizesAndOffsetsAreThreeBytesHighFirst) {
  // Each member follows a 1-byte-named one of 65535 bytes, so its offset
  // shows the carry into the high byte as well.
  struct Case {
    std::uint64_t size;
    Bytes sizeBytes;
  };
  const Case cases[] = {{0, bytes({0x00, 0x00, 0x00})},           {1, bytes({0x00, 0x00, 0x01})},
                        {255, bytes({0x00, 0x00, 0xFF})},         {256, bytes({0x00, 0x01, 0x00})},
                        {65535, bytes({0x00, 0xFF, 0xFF})},       {65536, bytes({0x01, 0x00, 0x00})},
                        {kBufferBytes, bytes({0x05, 0xCC, 0x64})}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const auto h = build_header({{"a", 65535}, {"b", c.size}, {"c", 0}});
    ASSERT_TRUE(h) << reason_of(h);
    const Bytes& header = *h;
    ASSERT_EQ(header.size(), 2u + 3 * 8);
    // H = 26; b starts at 26 + 65535 = 65561 = 01 00 19; c right after b.
    EXPECT_EQ(slice(header, 1, 8), concat({bytes({1}), text("a"), bytes({0x00, 0xFF, 0xFF, 0x00, 0x00, 0x1A})}));
    EXPECT_EQ(slice(header, 9, 8), concat({bytes({1}), text("b"), c.sizeBytes, bytes({0x01, 0x00, 0x19})}));
    const std::uint64_t cOffset = 65561 + c.size;
    EXPECT_EQ(slice(header, 17, 8),
              concat({bytes({1}), text("c"), bytes({0, 0, 0}),
                      bytes({static_cast<int>(cOffset >> 16), static_cast<int>((cOffset >> 8) & 0xFF),
                             static_cast<int>(cOffset & 0xFF)})}));
    EXPECT_EQ(header.back(), 0x00);
  }
}

TEST(WsfWriter, ZeroByteAndRepeatedMembers) {
  const Bytes page = pattern(10, 9);
  const Bytes file = build({{"a.htm", page}, {"empty.txt", {}}, {"a.htm", page}});
  // H = 2 + 3*7 + 5 + 9 + 5 = 42; the empty member and the next one share offset 52.
  ASSERT_EQ(file.size(), 42u + 20);
  // Each slice is a size and then an offset. Entry 1's pair follows 1 + 5 name bytes, entry 2's
  // follows 1 + 9, and entry 3's follows 1 + 5 again.
  EXPECT_EQ(slice(file, 7, 6), bytes({0, 0, 10, 0, 0, 42}));
  EXPECT_EQ(slice(file, 23, 6), bytes({0, 0, 0, 0, 0, 52}));
  EXPECT_EQ(slice(file, 35, 6), bytes({0, 0, 10, 0, 0, 52}));
  EXPECT_EQ(slice(file, 42, 10), page);
  EXPECT_EQ(slice(file, 52, 10), page);
}

TEST(WsfWriter, RefusesWhatTheContainerCannotHold) {
  const std::string longest(kMaxNameBytes, 'n');
  std::vector<MemberSize> manyLongNames(1451, {longest, 0});       // 2 + 1451 * 262 = 380164 bytes of header
  std::vector<MemberSize> fewerLongNames(1450, {longest, 0});      // 379902 bytes
  // With 7-byte names the header is 2 + 14n. For 46 members that is 646, and file 46 starts at 646
  // + 45 * 380000 = 17100646, past 16777215. For 45 members the last starts at 632 + 44 * 380000 =
  // 16720632, which fits.
  std::vector<MemberSize> beyondOffsets(46, {"big.bin", 380000});  // file 46 would start past 0xFFFFFF
  std::vector<MemberSize> lastOffsetFits(45, {"big.bin", 380000});
  struct Case {
    const char* what;
    std::vector<MemberSize> members;
    std::optional<WriteFault> fault;  // none: written
    std::vector<std::string> reasonHas;
  };
  // Reasons count members from 1 and give sizes and limits in decimal, so the second member is
  // "file 2", and the buffer limit appears as 380004.
  const Case cases[] = {
      {"no members", {}, WriteFault::NoMembers, {"at least one"}},
      {"empty name", {{"ok.htm", 1}, {"", 1}}, WriteFault::EmptyName, {"file 2", "empty"}},
      {"255-byte name", {{longest, 1}}, std::nullopt, {}},
      {"256-byte name", {{"a", 1}, {longest + "x", 1}}, WriteFault::NameTooLong, {"file 2", "256", "255"}},
      {"member that just fits the buffer", {{"big.bin", kBufferBytes}}, std::nullopt, {}},
      {"member one byte over the buffer",
       {{"big.bin", kBufferBytes + 1}},
       WriteFault::MemberTooLarge,
       {"File 1 \"big.bin\"", "380005", "380004"}},
      {"header that fits the buffer", fewerLongNames, std::nullopt, {}},
      {"header over the buffer", manyLongNames, WriteFault::HeaderTooLarge, {"1451 files", "380164", "380004"}},
      {"last offset fits 24 bits", lastOffsetFits, std::nullopt, {}},
      {"offset over 24 bits",
       beyondOffsets,
       WriteFault::OffsetTooLarge,
       {"File 46 \"big.bin\"", "17100646", "16777215"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto h = build_header(c.members);
    EXPECT_EQ(fault_of(h), c.fault) << reason_of(h);
    for (const std::string& part : c.reasonHas) EXPECT_NE(reason_of(h).find(part), std::string::npos) << reason_of(h);
    if (h) {
      // An accepted header always has the length header_size predicts, so the two functions agree
      // on each accepted set.
      EXPECT_EQ(h->size(), header_size(c.members));
    }
  }
}

TEST(WsfReader, ReadsBackWhatTheWriterWrote) {
  // The length argument keeps all four bytes past the 0x00, and the round trip shows that names
  // are taken by their length byte.
  const std::string oddName{"n\x00\xE9\x5A", 4};  // any bytes may stand in a name, 0x00 too
  const std::vector<std::vector<Member>> sets = {
      {{"index.htm", pattern(1000, 1)}},
      {{"index.htm", pattern(1000, 1)}, {"logo.gif", pattern(70000, 2)}},
      {{"empty.txt", {}}},
      {{"a", {}}, {"b", pattern(1, 5)}, {"c", {}}},
      {{"same.htm", pattern(3, 1)}, {"same.htm", pattern(3, 1)}},
      {{std::string(kMaxNameBytes, 'x'), pattern(65536, 4)}, {oddName, pattern(65535, 6)}},
  };
  for (const auto& members : sets) {
    SCOPED_TRACE(members.front().name);
    const ReadResult read = read_container(build(members));
    ASSERT_TRUE(read) << reason_of(read);
    ASSERT_EQ(read->size(), members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
      EXPECT_EQ((*read)[i].name, members[i].name);
      EXPECT_EQ((*read)[i].data, members[i].data);
    }
  }
}

TEST(WsfReader, RejectsMalformedContainersWithTheirReason) {
  // A good one to spoil: 5A | 05 "a.htm" size@7 offset@10 | 01 "b" size@15
  // offset@18 | 00 @21 | "AAAA" @22 | "BB" @26.
  const Bytes good = build({{"a.htm", text("AAAA")}, {"b", text("BB")}});
  ASSERT_EQ(good.size(), 28u);
  // Overwrites bytes of a copy of good starting at "at" and keeps its length, so each case changes
  // one field only.
  auto spoilt = [&](std::size_t at, std::initializer_list<int> with) {
    Bytes b = good;
    std::size_t i = at;
    for (int v : with) b[i++] = static_cast<std::uint8_t>(v);
    return b;
  };
  struct Case {
    const char* what;
    Bytes file;
    ReadFault fault;
  };
  // By the layout above, index 13 is b's name length, 10 is a's offset, 15 is b's size and 18 is
  // b's offset. A header cut at an entry's end lacks its end byte, and one cut inside an entry is
  // truncated. 5A 00 alone has no members, but 00 followed by six bytes and an end byte is read as
  // an entry with an empty name.
  const Case cases[] = {
      {"empty file", {}, ReadFault::NoLeadByte},
      {"wrong lead byte", spoilt(0, {0x5B}), ReadFault::NoLeadByte},
      {"lead byte only", bytes({0x5A}), ReadFault::NoEndByte},
      {"header cut after an entry", slice(good, 0, 13), ReadFault::NoEndByte},
      {"name runs past the end", concat({bytes({0x5A, 0x09}), text("abc")}), ReadFault::TruncatedEntry},
      {"size and offset cut short", slice(good, 0, 10), ReadFault::TruncatedEntry},
      {"name length beyond the file", spoilt(13, {0xFF}), ReadFault::TruncatedEntry},
      {"no members", bytes({0x5A, 0x00}), ReadFault::NoMembers},
      {"first entry has an empty name", concat({bytes({0x5A, 0x00, 0, 0, 1, 0, 0, 9, 0}), text("x")}),
       ReadFault::EmptyName},
      {"later entry has an empty name",
       concat({bytes({0x5A, 1}), text("a"), bytes({0, 0, 1, 0, 0, 17}), bytes({0, 0, 0, 1, 0, 0, 18, 0}), text("xy")}),
       ReadFault::EmptyName},
      {"first offset inside the header", spoilt(10, {0x00, 0x00, 0x15}), ReadFault::OffsetIntoHeader},
      {"size past the end", spoilt(15, {0x00, 0x00, 0x03}), ReadFault::OutsideFile},
      {"offset past the end", spoilt(10, {0xFF, 0xFF, 0xFF}), ReadFault::OutsideFile},
      {"second offset past the end", spoilt(18, {0x00, 0x00, 0x1D}), ReadFault::OutsideFile},
      {"largest size and offset", spoilt(15, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), ReadFault::OutsideFile},
      {"gap before the second member", spoilt(15, {0x00, 0x00, 0x01, 0x00, 0x00, 0x1B}), ReadFault::NotContiguous},
      {"members overlap", spoilt(15, {0x00, 0x00, 0x02, 0x00, 0x00, 0x19}), ReadFault::NotContiguous},
      {"bytes after the last member", concat({good, bytes({0xEE})}), ReadFault::TrailingBytes},
  };
  // Worked: an offset of 0x15 = 21 falls inside the 22-byte header; b with size 3 at 26 ends at
  // 29, past 28; b of size 1 at 27 leaves byte 26 unclaimed; at 25 with size 2 it overlaps a's
  // bytes 22 to 25. Sizes and offsets of 0xFFFFFF also count as outside the file.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ReadResult read = read_container(c.file);
    EXPECT_EQ(fault_of(read), c.fault) << reason_of(read);
    EXPECT_FALSE(reason_of(read).empty());
  }
}

TEST(WsfReader, EveryShortenedOrDamagedFileIsHandled) {
  // Under the sanitizers this also shows that no input makes the reader step
  // outside the bytes it was given.
  const Bytes good = build({{"index.htm", pattern(40, 1)}, {"x", {}}, {"logo.gif", pattern(30, 2)}});
  // Each proper prefix, from 0 bytes up to one short, must fail: the container ends with member
  // data, so any cut leaves a header or a member short.
  for (std::size_t length = 0; length < good.size(); ++length) {
    const ReadResult read = read_container(std::span(good.data(), length));
    EXPECT_FALSE(read) << "prefix of " << length << " bytes";
  }
  // A fixed seed gives the same damage on every run, so a failure repeats exactly.
  std::mt19937 random(20240917);
  for (int round = 0; round < 3000; ++round) {
    Bytes damaged = good;
    // One to four bytes get random values, then up to 7 bytes are cut from the end.
    const int flips = 1 + round % 4;
    for (int f = 0; f < flips; ++f) damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
    damaged.resize(damaged.size() - random() % 8);
    const ReadResult read = read_container(damaged);
    // Damage may still leave a valid container, so success is not checked; a result must either
    // hold members or carry a reason, never both and never neither.
    EXPECT_EQ(read.has_value(), reason_of(read).empty());
  }
}
