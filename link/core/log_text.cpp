/*
 * Rewrites each control byte as \xNN with two upper-case hex digits and copies every other byte
 * unchanged; a tab (0x09) becomes \x09.
 */
#include "link/core/log_text.h"

namespace veltra::link {

std::string escape_control_bytes(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    if (is_control_byte(b)) {
      out += "\\x";
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0x0F]);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

}  // namespace veltra::link
