/*
 * Decodes a unit's reply datagram. ReplyView copies the bytes into a zero-filled buffer of at
 * least kReplyBufferSize bytes. decode_reply then picks the reply's type by the code at index 1
 * and reads the value from index 3 on.
 */
#include "link/core/reply.h"

#include <algorithm>

namespace veltra::link {

ReplyView::ReplyView(std::span<const std::uint8_t> datagram)
    : buffer_(std::max(kReplyBufferSize, datagram.size()), 0x00), length_(datagram.size()) {
  std::copy(datagram.begin(), datagram.end(), buffer_.begin());
}

std::uint8_t ReplyView::at(std::size_t index) const { return index < buffer_.size() ? buffer_[index] : 0x00; }

bool ReplyView::flag() const { return at(3) == 0x01; }

Ipv4 ReplyView::ipv4() const { return {at(3), at(4), at(5), at(6)}; }

Mac ReplyView::mac() const { return {at(3), at(4), at(5), at(6), at(7), at(8)}; }

std::string ReplyView::text(std::size_t bound) const {
  std::string out;
  // For HOSTNAME, bound 16 keeps indices 3 to 15, at most 13 bytes, which matches its
  // text_capacity.
  for (std::size_t i = 3; at(i) != 0x00 && i < bound; ++i) out.push_back(static_cast<char>(at(i)));
  return out;
}

// Big-endian: 0x01 at index 3 and 0x02 at index 4 give block 258.
std::uint16_t ReplyView::block_number() const { return static_cast<std::uint16_t>(at(3) * 256 + at(4)); }

std::string ReplyView::unit_query_payload() const {
  // Uses the real length rather than the padded buffer, so the zero padding never enters the
  // payload.
  if (length_ <= 3) return {};
  return std::string(buffer_.begin() + 3, buffer_.begin() + static_cast<std::ptrdiff_t>(length_));
}

DecodedReply decode_reply(std::span<const std::uint8_t> datagram) {
  const ReplyView r(datagram);
  const std::uint8_t code = r.code();
  if (code == byte_of(Code::UNIT_QUERY)) return UnitQueryReply{r.unit_query_payload()};
  if (code == byte_of(Code::BLOCK_ACK)) return BlockAckReply{r.block_number()};
  const Setting* info = find_setting(code);
  if (!info) return UnknownReply{code};
  switch (info->kind) {
    case ValueKind::Flag: return FlagReply{info->code, r.flag()};
    case ValueKind::Address: return Ipv4Reply{info->code, r.ipv4()};
    // MacReply carries no setting code because only the MAC row has this kind.
    case ValueKind::MacAddress: return MacReply{r.mac()};
    case ValueKind::Text: return TextReply{info->code, r.text(info->reply_bound)};
  }
  return UnknownReply{code};
}

}  // namespace veltra::link
