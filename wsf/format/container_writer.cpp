/*
 * Lays out the .wsf header and whole containers. build_header first checks each member's name and
 * size, then the total header size, and only then writes entries. Offsets start right after the
 * header and each one follows the previous member's end. write_container derives names and sizes
 * from the members' data and appends that data in entry order. A refusal names the member by its
 * 1-based position, since names may repeat.
 */
#include <utility>

#include "wsf/format/container.h"

namespace veltra::wsf {
namespace {

// Writes the low 24 bits, high byte first; sizes are held to kBufferBytes and offsets to kMax24
// before they reach here.
void put24(Bytes& out, std::uint64_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 16));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

// "file 2 \"index.htm\"": the position tells apart members of equal names.
std::string which(std::size_t index, const std::string& name) {
  return "file " + std::to_string(index + 1) + " \"" + name + "\"";
}
// The same, to open a sentence.
std::string sentence_which(std::size_t index, const std::string& name) { return "File" + which(index, name).substr(4); }

Failure<Refused> refuse(WriteFault fault, std::string reason) { return fail(Refused{fault, std::move(reason)}); }

}  // namespace

std::uint64_t header_size(const std::vector<MemberSize>& members) {
  // The 2 counts the lead and end bytes; names "a.htm" and "index.htm" give 2 + (7+5) + (7+9) =
  // 30.
  std::uint64_t size = 2;
  for (const MemberSize& m : members) size += kEntryOverhead + m.name.size();
  return size;
}

Result<Bytes, Refused> build_header(const std::vector<MemberSize>& members) {
  if (members.empty()) return refuse(WriteFault::NoMembers, "A web server file needs at least one file.");
  // Names and sizes first: a member that cannot be stored is named even when
  // the header as a whole would be too large as well.
  for (std::size_t i = 0; i < members.size(); ++i) {
    const MemberSize& m = members[i];
    // A 0x00 length byte would read as the end of the header.
    if (m.name.empty())
      return refuse(WriteFault::EmptyName, "The name of " + which(i, m.name) + " is empty; a file needs a name.");
    // The length is stored in one byte, so 255 is the most that fits.
    if (m.name.size() > kMaxNameBytes)
      return refuse(WriteFault::NameTooLong, "The name of " + which(i, m.name) + " has " +
                                                 std::to_string(m.name.size()) + " bytes; a name may have at most " +
                                                 std::to_string(kMaxNameBytes) + " bytes.");
    // Each member must fit the builder's buffer in one piece.
    if (m.size > kBufferBytes)
      return refuse(WriteFault::MemberTooLarge, sentence_which(i, m.name) + " has " + std::to_string(m.size) +
                                                    " bytes; a file may have at most " + std::to_string(kBufferBytes) +
                                                    " bytes.");
  }
  const std::uint64_t h = header_size(members);
  // The header also passes through that buffer, so it is held to the same limit.
  if (h > kBufferBytes)
    return refuse(WriteFault::HeaderTooLarge, "The header for these " + std::to_string(members.size()) + " files has " +
                                                  std::to_string(h) + " bytes; it may have at most " +
                                                  std::to_string(kBufferBytes) + " bytes.");

  Bytes header;
  header.reserve(static_cast<std::size_t>(h));
  header.push_back(kLeadByte);
  // The first member starts right after the header; with the 30-byte header above and sizes 100
  // and 50, the offsets are 30 and 130.
  std::uint64_t offset = h;
  for (std::size_t i = 0; i < members.size(); ++i) {
    const MemberSize& m = members[i];
    // Only the start must fit 24 bits; the member's size was held to kBufferBytes above.
    if (offset > kMax24)
      return refuse(WriteFault::OffsetTooLarge, sentence_which(i, m.name) + " would start at byte " +
                                                    std::to_string(offset) + "; an offset may be at most " +
                                                    std::to_string(kMax24) + ".");
    // The cast keeps the length exactly, because longer names were refused above.
    header.push_back(static_cast<std::uint8_t>(m.name.size()));
    header.insert(header.end(), m.name.begin(), m.name.end());
    put24(header, m.size);
    put24(header, offset);
    // The next member starts where this one ends, so the data area has no gaps.
    offset += m.size;
  }
  header.push_back(kEndByte);
  return header;
}

Result<Bytes, Refused> write_container(const std::vector<Member>& members) {
  std::vector<MemberSize> sizes;
  sizes.reserve(members.size());
  // Sizes are taken from the data itself, so the header always matches the bytes appended below.
  for (const Member& m : members) sizes.push_back({m.name, m.data.size()});
  auto header = build_header(sizes);
  if (!header) return fail(header.error());
  Bytes bytes = std::move(*header);
  // Data goes in the same order as the entries, which is what the offsets assume.
  for (const Member& m : members) bytes.insert(bytes.end(), m.data.begin(), m.data.end());
  return bytes;
}

}  // namespace veltra::wsf
