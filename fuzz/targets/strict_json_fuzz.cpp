// Any text at all, scanned for what Qt's JSON reader lets pass. The scanner
// never reads past the text, and on every text Qt accepts it finds a key
// given twice exactly when Qt kept fewer members than the text writes, and
// a raw control character exactly at the first one that stands in a string.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "fleet/input/strict_json.h"
#include "fuzz/targets/fuzz_check.h"

using namespace veltra::fleet;

namespace {

// What the text writes, read by the plainest walk there is: the text is
// JSON (Qt took it), so outside a string every ':' ends a key.
struct Written {
  std::size_t members = 0;
  std::optional<std::size_t> first_raw_control;  // its offset
};

Written written(std::string_view text) {
  Written out;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!in_string) {
      if (c == '"') in_string = true;
      if (c == ':') ++out.members;
    } else if (c == '\\') {
      ++i;
    } else if (c == '"') {
      in_string = false;
    } else if (c < 0x20 && !out.first_raw_control) {
      out.first_raw_control = i;
    }
  }
  return out;
}

std::size_t members_kept(const QJsonValue& v);

std::size_t members_kept(const QJsonObject& o) {
  std::size_t n = static_cast<std::size_t>(o.size());
  for (auto it = o.begin(); it != o.end(); ++it) n += members_kept(it.value());
  return n;
}

std::size_t members_kept(const QJsonValue& v) {
  if (v.isObject()) return members_kept(v.toObject());
  std::size_t n = 0;
  if (v.isArray())
    for (const QJsonValue item : v.toArray()) n += members_kept(item);
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<JsonFault> fault = strict_json_fault(text);

  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text.data(), static_cast<qsizetype>(size)), &error);
  if (error.error != QJsonParseError::NoError) return 0;
  const Written w = written(text);
  const QJsonValue top = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
  const std::size_t kept = members_kept(top);
  FUZZ_CHECK(kept <= w.members);

  if (!fault) {
    FUZZ_CHECK(!w.first_raw_control);
    FUZZ_CHECK(kept == w.members);
  } else if (fault->kind == JsonFault::Kind::RawControl) {
    FUZZ_CHECK(w.first_raw_control);
    const std::size_t at = *w.first_raw_control;
    char where[48];
    std::snprintf(where, sizeof where, "U+%04X at byte %zu", static_cast<unsigned char>(text[at]) + 0u, at + 1);
    FUZZ_CHECK(fault->text == where);
  } else {
    FUZZ_CHECK(kept < w.members);
  }
  return 0;
}
