/*
 * Names a code byte by its settings-table key or as UNIT_QUERY or BLOCK_ACK; read request codes
 * and any other byte get an empty view.
 */
#include "link/core/codes.h"

namespace veltra::link {

std::string_view code_name(std::uint8_t code) {
  if (const Setting* s = find_setting(code)) return s->key;
  if (code == byte_of(Code::UNIT_QUERY)) return "UNIT_QUERY";
  if (code == byte_of(Code::BLOCK_ACK)) return "BLOCK_ACK";
  return {};
}

}  // namespace veltra::link
