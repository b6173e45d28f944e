#pragma once
// Building what goes to a unit: bare requests and write commands.
#include <string_view>

#include "link/core/bytes.h"
#include "link/core/codes.h"

namespace veltra::link {

// "{", code, "}" then the payload, unescaped whatever the code byte is.
Bytes build_request(std::uint8_t code, std::span<const std::uint8_t> payload = {});
inline Bytes build_read_request(Code setting) { return build_request(read_code(setting)); }
inline Bytes build_unit_query() { return build_request(byte_of(Code::UNIT_QUERY)); }

Bytes write_flag(Code setting, bool on);
Bytes write_ipv4(Code setting, const Ipv4& address);
Bytes write_mac(const Mac& mac);
// The text's bytes, unconverted and uncut, then exactly one 0x00.
Bytes write_text(Code setting, std::string_view text);

}  // namespace veltra::link
