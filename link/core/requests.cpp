/*
 * Builds what goes to a unit: a three-byte header of 0x7B, the code and 0x7D, then the value's
 * bytes in the form ValueKind describes.
 */
#include "link/core/requests.h"

#include <algorithm>

namespace veltra::link {

Bytes build_request(std::uint8_t code, std::span<const std::uint8_t> payload) {
  Bytes out(3 + payload.size());
  out[0] = 0x7B;
  out[1] = code;
  out[2] = 0x7D;
  std::copy(payload.begin(), payload.end(), out.begin() + 3);
  return out;
}

Bytes write_flag(Code setting, bool on) {
  const std::uint8_t v = on ? 0x01 : 0x00;
  // A flag goes as one byte, so DHCP on is 7B 01 7D 01.
  return build_request(byte_of(setting), std::span(&v, 1));
}

Bytes write_ipv4(Code setting, const Ipv4& address) { return build_request(byte_of(setting), address); }

Bytes write_mac(const Mac& mac) { return build_request(byte_of(Code::MAC), mac); }

// The header carries the setting code itself; the text follows, then one 0x00 terminator.
Bytes write_text(Code setting, std::string_view text) {
  Bytes out = build_request(byte_of(setting));
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0x00);
  return out;
}

}  // namespace veltra::link
