#pragma once
// Unit texts are 8-bit strings: each byte is the character of the same number.
// These carry them between the protocol code's std::string and Qt's QString
// without any other conversion.
#include <QString>
#include <string>
#include <string_view>

namespace veltra::net {

inline QString from_latin1(std::string_view bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Characters above U+00FF have no 8-bit form and become '?'.
inline std::string to_latin1(const QString& text) {
  const QByteArray bytes = text.toLatin1();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace veltra::net
