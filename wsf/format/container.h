#pragma once
// The .wsf web server file: a lead byte 0x5A, one entry per member (name
// length, name, 24-bit size, 24-bit absolute offset, numbers high byte first),
// an end byte 0x00, then every member's bytes in entry order without gaps.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"

namespace veltra::wsf {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kLeadByte = 0x5A;
inline constexpr std::uint8_t kEndByte = 0x00;
// A name's length is stored in one byte.
inline constexpr std::size_t kMaxNameBytes = 255;
// The builder moves the header and then each member through one buffer of
// this size, so neither may be larger.
inline constexpr std::size_t kBufferBytes = 380004;
// Sizes and offsets are stored in three bytes.
inline constexpr std::uint64_t kMax24 = 0xFFFFFF;

// Bytes an entry takes besides its name: length byte, size, offset.
inline constexpr std::size_t kEntryOverhead = 7;

// What the header needs to know of a member: its name as 8-bit bytes and its
// length in bytes.
struct MemberSize {
  std::string name;
  std::uint64_t size = 0;
};

struct Member {
  std::string name;
  Bytes data;
};

// Why a set of members cannot become a container.
enum class WriteFault { NoMembers, EmptyName, NameTooLong, MemberTooLarge, HeaderTooLarge, OffsetTooLarge };

struct Refused {
  WriteFault fault;
  std::string reason;  // English text naming the member and the limit
};

// Header size for members with names of these lengths: 2 + 7n + sum of lengths.
std::uint64_t header_size(const std::vector<MemberSize>& members);

// The header for members of these names and sizes, in this order (lead
// byte, entries, end byte: exactly H bytes), or the first reason why it
// cannot be written. Nothing is truncated or clamped.
Result<Bytes, Refused> build_header(const std::vector<MemberSize>& members);

// The whole container for these members.
Result<Bytes, Refused> write_container(const std::vector<Member>& members);

// Why bytes are not a well-formed container.
enum class ReadFault {
  NoLeadByte,        // empty file or a first byte other than 0x5A
  TruncatedEntry,    // an entry runs past the end of the file
  NoEndByte,         // the file ends where the next entry or the end byte should be
  NoMembers,         // the end byte follows the lead byte and nothing else comes
  EmptyName,         // a 0x00 name length where the header cannot end yet
  OffsetIntoHeader,  // the first member starts inside the header
  OutsideFile,       // a member's offset and size reach past the end of the file
  NotContiguous,     // a member does not start where the one before it ends
  TrailingBytes,     // bytes after the last member
};

struct Malformed {
  ReadFault fault;
  std::string reason;  // English text saying where and what
};

using ReadResult = Result<std::vector<Member>, Malformed>;

// Reads a container back into its members. Any input is safe: every read is
// checked against the file's length first.
ReadResult read_container(std::span<const std::uint8_t> file);

}  // namespace veltra::wsf
