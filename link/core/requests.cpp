#include "link/core/requests.h"

namespace veltra::link {

Bytes build_request(std::uint8_t code, std::span<const std::uint8_t> payload) {
  Bytes out{0x7B, code, 0x7D};
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

Bytes write_flag(Code setting, bool on) {
  const std::uint8_t v = on ? 0x01 : 0x00;
  return build_request(byte_of(setting), std::span(&v, 1));
}

Bytes write_ipv4(Code setting, const Ipv4& address) { return build_request(byte_of(setting), address); }

Bytes write_mac(const Mac& mac) { return build_request(byte_of(Code::MAC), mac); }

Bytes write_text(Code setting, std::string_view text) {
  Bytes out = build_request(byte_of(setting));
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0x00);
  return out;
}

}  // namespace veltra::link
