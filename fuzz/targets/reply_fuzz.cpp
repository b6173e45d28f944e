// Any datagram at all, read as a reply from a unit: decoding never reads past
// the datagram, and each decoded value is exactly what the bytes say.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "fuzz/targets/fuzz_check.h"
#include "link/core/hex.h"
#include "link/core/log_text.h"
#include "link/core/reply.h"
#include "link/core/unit_settings.h"

using namespace veltra::link;

namespace {

std::uint8_t byte_at(std::span<const std::uint8_t> d, std::size_t i) { return i < d.size() ? d[i] : 0; }

void check_text(std::span<const std::uint8_t> d, const std::string& text, std::size_t bound) {
  FUZZ_CHECK(text.size() + 3 <= bound);
  for (std::size_t i = 0; i < text.size(); ++i) {
    FUZZ_CHECK(text[i] != '\0');
    FUZZ_CHECK(static_cast<std::uint8_t>(text[i]) == d[3 + i]);
  }
  // Reading stopped at a 0x00 byte, the datagram's end or the bound.
  const std::size_t next = 3 + text.size();
  FUZZ_CHECK(next == bound || byte_at(d, next) == 0);
}

void check_log_line(const std::string& text) {
  const std::string line = escape_control_bytes(text);
  FUZZ_CHECK(line.size() >= text.size());
  FUZZ_CHECK(std::none_of(line.begin(), line.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
  }));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> d(data, size);
  const ReplyView view(d);
  FUZZ_CHECK(view.length() == size);
  for (std::size_t i : {std::size_t{0}, std::size_t{3}, size, size + 1, kReplyBufferSize, std::size_t{8192}})
    FUZZ_CHECK(view.at(i) == byte_at(d, i));

  const DecodedReply reply = decode_reply(d);
  const std::uint8_t code = byte_at(d, 1);
  if (const auto* q = std::get_if<UnitQueryReply>(&reply)) {
    FUZZ_CHECK(code == byte_of(Code::UNIT_QUERY));
    FUZZ_CHECK(q->payload.size() == (size > 3 ? size - 3 : 0));
    FUZZ_CHECK(std::equal(q->payload.begin(), q->payload.end(), d.begin() + std::min<std::size_t>(3, size),
                          [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; }));
    check_log_line(q->payload);
  } else if (const auto* a = std::get_if<BlockAckReply>(&reply)) {
    FUZZ_CHECK(code == byte_of(Code::BLOCK_ACK));
    FUZZ_CHECK(a->block == byte_at(d, 3) * 256 + byte_at(d, 4));
  } else if (const auto* t = std::get_if<TextReply>(&reply)) {
    const Setting* info = find_setting(code);
    FUZZ_CHECK(info && info->code == t->setting && info->kind == ValueKind::Text);
    check_text(d, t->text, info->reply_bound);
    check_log_line(t->text);
  } else if (const auto* f = std::get_if<FlagReply>(&reply)) {
    FUZZ_CHECK(byte_of(f->setting) == code && f->on == (byte_at(d, 3) == 0x01));
  } else if (const auto* ip = std::get_if<Ipv4Reply>(&reply)) {
    FUZZ_CHECK(byte_of(ip->setting) == code);
    for (std::size_t i = 0; i < 4; ++i) FUZZ_CHECK(ip->address[i] == byte_at(d, 3 + i));
    FUZZ_CHECK(parse_ipv4(format_ipv4(ip->address)) == ip->address);
  } else if (const auto* m = std::get_if<MacReply>(&reply)) {
    FUZZ_CHECK(code == byte_of(Code::MAC));
    for (std::size_t i = 0; i < 6; ++i) FUZZ_CHECK(m->mac[i] == byte_at(d, 3 + i));
    FUZZ_CHECK(format_mac(m->mac).size() == 17 && parse_mac(format_mac(m->mac)) == m->mac);
  } else {
    FUZZ_CHECK(std::get<UnknownReply>(reply).code == code);
    FUZZ_CHECK(!find_setting(code));
  }

  // A reply that carries a setting lands in that setting and nowhere else.
  UnitSettings before;
  UnitSettings after = before;
  const bool applied = apply_reply(after, reply);
  FUZZ_CHECK(applied == (find_setting(code) != nullptr));
  if (!applied) FUZZ_CHECK(after == before);

  // The operator's own text conversions take the same bytes as typed text.
  const std::string_view typed(reinterpret_cast<const char*>(data), size);
  if (const auto address = parse_ipv4(typed)) FUZZ_CHECK(parse_ipv4(format_ipv4(*address)) == address);
  try {
    (void)hex_to_int(typed);
    if (size == 17) (void)parse_mac(typed);
  } catch (const ConversionError&) {
    // The message the operator sees; any other exception escapes and is a fault.
  }
  return 0;
}
