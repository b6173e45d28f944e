#include <optional>
#include <utility>

#include "wsf/format/container.h"

namespace veltra::wsf {
namespace {

struct Entry {
  std::string name;
  std::uint64_t size;
  std::uint64_t offset;
};

// Reads only after the caller has checked that index + 2 is inside the file.
std::uint64_t get24(std::span<const std::uint8_t> file, std::size_t index) {
  return (std::uint64_t{file[index]} << 16) | (std::uint64_t{file[index + 1]} << 8) | file[index + 2];
}

Failure<Malformed> malformed(ReadFault fault, std::string reason) { return fail(Malformed{fault, std::move(reason)}); }

std::string num(std::uint64_t v) { return std::to_string(v); }

std::string which(std::size_t index, const std::string& name) {
  return "member " + num(index + 1) + " \"" + name + "\"";
}

// The header's entries, up to the end byte; pos ends on the end byte. A
// fault, or nullopt when the header reads to its end.
std::optional<Failure<Malformed>> read_entries(std::span<const std::uint8_t> file, std::vector<Entry>& entries,
                                               std::size_t& pos) {
  const std::uint64_t length = file.size();
  // Entries follow one another until a 0x00 length byte.
  pos = 1;
  for (;;) {
    if (pos >= length)
      return malformed(ReadFault::NoEndByte, "The header has no end byte: the file ends at byte " + num(length) +
                                                 " after " + num(entries.size()) + " entries.");
    const std::size_t name_length = file[pos];
    if (name_length == 0) return std::nullopt;
    const std::uint64_t entry_end = std::uint64_t{pos} + kEntryOverhead + name_length;
    if (entry_end > length)
      return malformed(ReadFault::TruncatedEntry, "Entry " + num(entries.size() + 1) + " at byte " + num(pos) +
                                                      " needs " + num(kEntryOverhead + name_length) +
                                                      " bytes, but the file ends at byte " + num(length) + ".");
    const std::size_t name_at = pos + 1;
    const std::size_t numbers_at = name_at + name_length;
    entries.push_back({std::string(file.begin() + static_cast<std::ptrdiff_t>(name_at),
                                   file.begin() + static_cast<std::ptrdiff_t>(numbers_at)),
                       get24(file, numbers_at), get24(file, numbers_at + 3)});
    pos = static_cast<std::size_t>(entry_end);
  }
}

// Whether the members fill the file after the header exactly, in entry
// order; a fault, or nullopt when they do. entries is not empty.
std::optional<Failure<Malformed>> check_layout(const std::vector<Entry>& entries, std::uint64_t length,
                                               std::size_t end_at) {
  const std::uint64_t header_bytes = std::uint64_t{end_at} + 1;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (e.offset + e.size > length)
      return malformed(ReadFault::OutsideFile, which(i, e.name) + " at byte " + num(e.offset) + " with " + num(e.size) +
                                                   " bytes reaches past the end of the file (" + num(length) +
                                                   " bytes).");
  }
  // The end byte stands right before the data area. A 0x00 length byte that
  // comes earlier is an entry without a name.
  const std::uint64_t data_start = entries.front().offset;
  if (data_start > header_bytes)
    return malformed(ReadFault::EmptyName, "Entry " + num(entries.size() + 1) + " at byte " + num(end_at) +
                                               " has an empty name (the first member starts at byte " +
                                               num(data_start) + ").");
  if (data_start < header_bytes)
    return malformed(ReadFault::OffsetIntoHeader, which(0, entries.front().name) + " starts at byte " +
                                                      num(data_start) + ", inside the header of " + num(header_bytes) +
                                                      " bytes.");
  std::uint64_t expected = header_bytes;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (e.offset != expected)
      return malformed(ReadFault::NotContiguous, which(i, e.name) + " starts at byte " + num(e.offset) +
                                                     "; the member before it ends at byte " + num(expected) + ".");
    expected += e.size;
  }
  if (expected != length)
    return malformed(ReadFault::TrailingBytes, num(length - expected) + " bytes follow the last member.");
  return std::nullopt;
}

}  // namespace

ReadResult read_container(std::span<const std::uint8_t> file) {
  const std::uint64_t length = file.size();
  if (file.empty()) return malformed(ReadFault::NoLeadByte, "The file is empty.");
  if (file[0] != kLeadByte)
    return malformed(ReadFault::NoLeadByte,
                     "The file does not start with the lead byte 0x5A (found byte " + num(file[0]) + ").");

  std::vector<Entry> entries;
  std::size_t end_at = 0;
  if (auto fault = read_entries(file, entries, end_at)) return *fault;
  if (entries.empty()) {
    // "5A 00" and nothing else; anything after the 0x00 would have to be an
    // entry, and one whose length byte is 0x00 has no name.
    if (length == std::uint64_t{end_at} + 1) return malformed(ReadFault::NoMembers, "The file holds no members.");
    return malformed(ReadFault::EmptyName, "Entry 1 at byte 1 has an empty name.");
  }
  if (auto fault = check_layout(entries, length, end_at)) return *fault;

  std::vector<Member> members;
  members.reserve(entries.size());
  for (Entry& e : entries) {
    const auto from = file.begin() + static_cast<std::ptrdiff_t>(e.offset);
    members.push_back({std::move(e.name), Bytes(from, from + static_cast<std::ptrdiff_t>(e.size))});
  }
  return members;
}

}  // namespace veltra::wsf
