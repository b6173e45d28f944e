/*
 * Checks whether text fits a unit's 8-bit strings, and renders bytes or text with control
 * characters escaped, scanning UTF-16 units one at a time.
 */
#include "link/net/latin1.h"


namespace veltra::net {

namespace {

std::optional<char32_t> first_unfit(const QString& text, bool controlsFit) {
  // By UTF-16 units: toUcs4() would turn a lone surrogate into U+FFFD and
  // name a character the text does not hold.
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // A valid pair lies above U+FFFF, so it is returned at once as its code point. A lone
    // surrogate exceeds 0xFF and is returned as its own unit.
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
      return QChar::surrogateToUcs4(c, text[i + 1]);
    if (c.unicode() > 0xFF || (!controlsFit && is_control_character(c.unicode())))
      return static_cast<char32_t>(c.unicode());
  }
  return std::nullopt;
}

}  // namespace

std::optional<char32_t> first_unfit_character(const QString& text) { return first_unfit(text, false); }

std::optional<char32_t> first_character_without_byte(const QString& text) { return first_unfit(text, true); }

QString shown_unit_text(std::string_view bytes) { return from_latin1(link::escape_control_bytes(bytes)); }

QString shown_text(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    if (is_control_character(c.unicode())) {
      // is_control_character holds only up to U+00FF, so the cast to char loses nothing.
      out += from_latin1(link::escape_control_bytes(std::string(1, static_cast<char>(c.unicode()))));
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace veltra::net
