#include "link/core/log_text.h"

namespace veltra::link {

std::string escaped_byte(unsigned char b) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  return {'\\', 'x', kHex[b >> 4], kHex[b & 0x0F]};
}

std::string escape_control_bytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    if (is_control_byte(b)) {
      out += escaped_byte(b);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

}  // namespace veltra::link
