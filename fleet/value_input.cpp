/*
 * Turns what an operator typed into Change values, each checked against its setting's kind before
 * anything reaches a unit. The input can be a QString, UTF-8 bytes, a KEY=VALUE assignment or a
 * JSON object, and every path ends in typed_change. Text settings are first held to characters the
 * unit's 8-bit text can carry and converted with net::to_latin1, so check_change limits the bytes
 * the unit would store. Other kinds pass on as UTF-8. Each refusal names the setting.
 */
#include "fleet/value_input.h"

#include <QJsonValue>
#include <QStringDecoder>
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "link/core/hex.h"
#include "link/core/reply.h"
#include "link/net/latin1.h"

namespace veltra::fleet {
namespace {

using link::Code;
using link::ValueKind;

// Casts each char to unsigned char before std::toupper, since a negative value other than EOF is
// undefined there.
std::string upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

// Gives at least four hex digits, so 0xE9 becomes "U+00E9". The 16 bytes hold the longest char32_t
// form, "U+FFFFFFFF", and its terminator.
std::string code_point(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// Checks a value as it would be written (a text as the unit's bytes).
Result<void> check_change(const link::Setting& info, std::string_view value) {
  if (!info.writable()) return fail(std::string(info.key) + " is read-only");
  switch (info.kind) {
    case ValueKind::Flag:
      if (!parse_flag_text(value)) return fail(std::string(info.key) + ": expected on or off");
      break;
    case ValueKind::Address:
      if (!link::parse_ipv4(value)) return fail(std::string(info.key) + ": expected a dotted IPv4 address");
      break;
    case ValueKind::MacAddress:
      if (!parse_mac_text(value))
        return fail(std::string(info.key) + ": expected a MAC address like 00-1A-2B-3C-4D-5E");
      break;
    case ValueKind::Text:
      // The unit is meant to hold no more than the settings dialog lets an
      // operator type; a longer text would not read back the same.
      if (value.size() > info.typing_limit)
        return fail(std::string(info.key) + ": at most " + std::to_string(info.typing_limit) + " characters");
      if (value.find('\0') != std::string_view::npos) return fail(std::string(info.key) + ": holds a 0x00 byte");
      break;
  }
  return {};
}

}  // namespace

// Keys are looked up in upper case, so "static_ip" finds the STATIC_IP setting.
const link::Setting* setting_named(std::string_view name) { return link::find_setting_by_key(upper(name)); }

Result<Change, Refusal> typed_change(const link::Setting& info, const QString& typed) {
  const std::string name(info.key);
  std::string value;
  // Text is refused at its first character with no 8-bit form, control characters named as such,
  // so to_latin1 only ever sees text that fits.
  if (info.kind == ValueKind::Text) {
    if (const auto c = net::first_unfit_character(typed)) {
      if (net::is_control_character(*c))
        return fail(Refusal{name + ": holds the control character " + code_point(*c), true});
      const char32_t unfit = *c;
      return fail(Refusal{name + ": " + code_point(unfit) + " (" + QString::fromUcs4(&unfit, 1).toStdString() +
                              ") has no place in the unit's 8-bit text",
                          true});
    }
    value = net::to_latin1(typed);
  } else {
    value = typed.toStdString();
  }
  // A failed check keeps only check_change's message; the Refusal's other field is left at its
  // default.
  if (auto checked = check_change(info, value); !checked) return fail(Refusal{checked.error()});
  return Change{info, value};
}

Result<Change, Refusal> typed_change(const link::Setting& info, std::string_view utf8) {
  QStringDecoder decoder(QStringDecoder::Utf8);
  const QString typed = decoder(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
  // Bytes that are not valid UTF-8 are refused before any character of them is checked.
  if (decoder.hasError()) return fail(Refusal{std::string(info.key) + ": not UTF-8 text", true});
  return typed_change(info, typed);
}

Result<Change, Refusal> parse_assignment(std::string_view text) {
  const auto eq = text.find('=');
  // An empty key such as "=5" is refused here. The value is everything after the first '=', so
  // "A=b=c" gives the value "b=c", and an empty value goes on to the setting's own checks.
  if (eq == std::string_view::npos || eq == 0)
    return fail(Refusal{"expected KEY=VALUE, not '" + std::string(text) + "'"});
  const auto info = setting_named(text.substr(0, eq));
  if (!info) return fail(Refusal{"unknown setting '" + std::string(text.substr(0, eq)) + "'"});
  return typed_change(*info, text.substr(eq + 1));
}

std::string value_shown(const link::UnitSettings& settings, Code setting) {
  return net::shown_unit_text(value_text(settings, setting)).toStdString();
}

Result<Changes, Refusal> changes_from_json(const QJsonObject& object) {
  Changes out;
  for (auto it = object.begin(); it != object.end(); ++it) {
    const std::string key = it.key().toStdString();
    const auto info = setting_named(key);
    if (!info) return fail(Refusal{"unknown setting '" + key + "'"});
    // Read-only settings are skipped without a word, although typed_change would refuse them; an
    // unknown key still ends the whole parse.
    if (!info->writable()) continue;
    QString typed;
    const QJsonValue v = it.value();
    // A flag takes a JSON bool as on or off, or a string. Any other JSON type is refused, naming
    // the type expected.
    if (info->kind == ValueKind::Flag && v.isBool()) {
      typed = v.toBool() ? QStringLiteral("on") : QStringLiteral("off");
    } else if (v.isString()) {
      typed = v.toString();
    } else {
      return fail(Refusal{key + (info->kind == ValueKind::Flag ? ": expected true or false" : ": expected a string")});
    }
    auto change = typed_change(*info, typed);
    // The first refused entry ends the parse, and no partial Changes are returned.
    if (!change) return fail(change.error());
    out.push_back(*change);
  }
  return out;
}

}  // namespace veltra::fleet
