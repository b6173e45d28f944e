#include "cli/json_line.h"

#include <QJsonDocument>

namespace veltra::cli {

std::string json_line(const QJsonObject& object) {
  static constexpr char kHex[] = "0123456789abcdef";
  const QByteArray compact = QJsonDocument(object).toJson(QJsonDocument::Compact);
  // Qt escapes the controls below 0x20 only. DEL (7F) and the C1 controls
  // (UTF-8 C2 80 to C2 9F) can only stand inside strings here, where \u00NN
  // means the same.
  std::string out;
  out.reserve(static_cast<std::size_t>(compact.size()));
  for (qsizetype i = 0; i < compact.size(); ++i) {
    const auto b = static_cast<unsigned char>(compact[i]);
    const auto next = i + 1 < compact.size() ? static_cast<unsigned char>(compact[i + 1]) : 0;
    if (b == 0x7F || (b == 0xC2 && next >= 0x80 && next <= 0x9F)) {
      const unsigned code = b == 0x7F ? b : next;
      out += "\\u00";
      out.push_back(kHex[code >> 4]);
      out.push_back(kHex[code & 0x0F]);
      if (b == 0xC2) ++i;
    } else {
      out.push_back(static_cast<char>(b));
    }
  }
  return out;
}

}  // namespace veltra::cli
