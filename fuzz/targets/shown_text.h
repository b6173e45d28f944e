#pragma once
// Whether a text meant for a person's terminal is safe to show there: UTF-8,
// with no control character (C0, DEL, C1) that could move the cursor, split
// a line or start an escape sequence.
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <string_view>

namespace veltra::fuzz {

inline bool fit_to_show(std::string_view text) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString decoded = utf8(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
  if (utf8.hasError()) return false;
  for (const QChar c : decoded) {
    const char16_t u = c.unicode();
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) return false;
  }
  return true;
}

}  // namespace veltra::fuzz
