#pragma once
// Unit texts are 8-bit strings: each byte is the character of the same number.
// These carry them between the protocol code's std::string and Qt's QString
// without any other conversion. Every place that turns a person's text into a
// unit's bytes, or a unit's bytes into text to read, goes through here, so the
// rule stays the same for the windows and the command line.
#include <QString>
#include <optional>
#include <string>
#include <string_view>

#include "link/core/log_text.h"

namespace veltra::net {

inline QString from_latin1(std::string_view bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Characters above U+00FF have no 8-bit form and become '?'.
inline std::string to_latin1(const QString& text) {
  const QByteArray bytes = text.toLatin1();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// C0 controls, DEL and C1 controls: a unit's text takes none of them from a
// person, and shown raw they could move a terminal's cursor or split a line.
inline bool is_control_character(char32_t c) {
  return c <= 0xFF && link::is_control_byte(static_cast<unsigned char>(c));
}

// The first character of text that a person may not give a unit's text (no
// 8-bit form, or a control character), or nothing when to_latin1 carries it
// exactly. A lone surrogate (half a pair, which stands for no character) is
// given as itself, U+D800 to U+DFFF.
std::optional<char32_t> first_unfit_character(const QString& text);
// The same, less control characters: what a unit may hold and answer with,
// and so what its own backup may give back to it.
std::optional<char32_t> first_character_without_byte(const QString& text);

// A unit's bytes as a person reads them: each byte as its character, control
// characters as \xNN (link/core/log_text.h).
QString shown_unit_text(std::string_view bytes);
// Any text by the same rule: control characters (C0, DEL, C1) as \xNN.
QString shown_text(const QString& text);

}  // namespace veltra::net
