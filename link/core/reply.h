#pragma once
// Reading replies. Untrusted bytes are only ever read through ReplyView, which
// behaves as a zero-filled copy: any index past the reply's end reads 0x00.
#include <string>
#include <variant>

#include "link/core/bytes.h"
#include "link/core/codes.h"

namespace veltra::link {

// Replies are decoded from a buffer of at least this many bytes.
inline constexpr std::size_t kReplyBufferSize = 201;

class ReplyView {
 public:
  explicit ReplyView(std::span<const std::uint8_t> datagram);

  std::size_t length() const { return length_; }  // the datagram's real length
  std::uint8_t at(std::size_t index) const;       // 0x00 past the end
  std::uint8_t code() const { return at(1); }

  bool flag() const;  // on only when byte 3 is 0x01
  Ipv4 ipv4() const;
  Mac mac() const;
  // Bytes from index 3 until a 0x00 byte or the index bound, whichever first.
  std::string text(std::size_t bound) const;
  std::uint16_t block_number() const;
  // Every byte from index 3 to the real end, 0x00 bytes included.
  std::string unit_query_payload() const;

 private:
  Bytes buffer_;
  std::size_t length_;
};

struct FlagReply {
  Code setting;
  bool on;
};
struct Ipv4Reply {
  Code setting;
  Ipv4 address;
};
struct MacReply {
  Mac mac;
};
struct TextReply {
  Code setting;
  std::string text;
};
struct BlockAckReply {
  std::uint16_t block;
};
struct UnitQueryReply {
  std::string payload;
};
struct UnknownReply {
  std::uint8_t code;
};

using DecodedReply =
    std::variant<UnknownReply, FlagReply, Ipv4Reply, MacReply, TextReply, BlockAckReply, UnitQueryReply>;

// Turns one reply into what it means, by its code byte alone.
DecodedReply decode_reply(std::span<const std::uint8_t> datagram);

}  // namespace veltra::link
