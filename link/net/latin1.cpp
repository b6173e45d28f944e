#include "link/net/latin1.h"

#include <QList>

namespace veltra::net {

std::optional<char32_t> first_unfit_character(const QString& text) {
  for (const uint c : text.toUcs4())
    if (c > 0xFF || is_control_character(c)) return static_cast<char32_t>(c);
  return std::nullopt;
}

QString shown_unit_text(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  QString out;
  out.reserve(static_cast<qsizetype>(bytes.size()));
  for (const QChar c : from_latin1(bytes)) {
    const char16_t code = c.unicode();
    if (is_control_character(code)) {
      out += QLatin1String("\\x");
      out += QLatin1Char(kHex[(code >> 4) & 0x0F]);
      out += QLatin1Char(kHex[code & 0x0F]);
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace veltra::net
