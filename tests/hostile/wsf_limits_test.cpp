// .wsf containers whose sizes and offsets sit at the 24-bit limit, or claim
// more than the file holds: each is read or refused with its reason, and no
// sum of offset and size wraps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/wsf/results.h"
#include "wsf/format/container.h"

using namespace veltra::wsf;
using namespace veltra::wsf::testing;

namespace {

struct Entry {
  std::string name;
  std::uint32_t size;
  std::uint32_t offset;
};

void put24(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

// A header with these entries, then data up to the file length.
Bytes container(const std::vector<Entry>& entries, std::size_t fileLength) {
  Bytes out{kLeadByte};
  for (const Entry& e : entries) {
    out.push_back(static_cast<std::uint8_t>(e.name.size()));
    out.insert(out.end(), e.name.begin(), e.name.end());
    put24(out, e.size);
    put24(out, e.offset);
  }
  out.push_back(kEndByte);
  out.resize(fileLength, 0xA5);
  return out;
}

TEST(WsfLimits, MembersAtTheTwentyFourBitLimit) {
  constexpr std::uint32_t kMax = 0xFFFFFF;
  const std::uint32_t h1 = 2 + 7 + 5;       // one entry named "a.bin"
  const std::uint32_t h2 = 2 + 14 + 5 + 5;  // two entries
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    std::size_t length;
    std::optional<ReadFault> fault;  // none: read
  };
  const std::vector<Case> cases{
      {"one member ends at the last 24-bit byte", {{"a.bin", kMax - h1, h1}}, kMax, std::nullopt},
      {"an empty member at offset 0xFFFFFF", {{"a.bin", kMax - h2, h2}, {"b.bin", 0, kMax}}, kMax, std::nullopt},
      {"a size of 0xFFFFFF in a short file", {{"a.bin", kMax, h1}}, h1 + 100u, ReadFault::OutsideFile},
      {"offset and size both 0xFFFFFF", {{"a.bin", kMax, kMax}}, h1 + 100u, ReadFault::OutsideFile},
      {"bytes past what 24 bits can address", {{"a.bin", kMax - h1, h1}}, kMax + 1u, ReadFault::TrailingBytes},
  };
  for (const Case& c : cases) {
    const Bytes file = container(c.entries, c.length);
    const ReadResult r = read_container(file);
    EXPECT_EQ(fault_of(r), c.fault) << c.what << ": " << reason_of(r);
    if (!c.fault) {
      ASSERT_EQ(r->size(), c.entries.size()) << c.what;
      for (std::size_t i = 0; i < c.entries.size(); ++i)
        EXPECT_EQ((*r)[i].data.size(), c.entries[i].size) << c.what << " member " << i + 1;
    } else {
      EXPECT_FALSE(reason_of(r).empty()) << c.what;
    }
  }
}

}  // namespace
