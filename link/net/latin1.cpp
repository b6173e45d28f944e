#include "link/net/latin1.h"

#include <QList>

namespace veltra::net {

std::optional<char32_t> first_unfit_character(const QString& text) {
  for (const uint c : text.toUcs4())
    if (c > 0xFF || is_control_character(c)) return static_cast<char32_t>(c);
  return std::nullopt;
}

QString shown_unit_text(std::string_view bytes) { return from_latin1(link::escape_control_bytes(bytes)); }

}  // namespace veltra::net
