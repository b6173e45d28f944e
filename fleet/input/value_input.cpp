#include "fleet/input/value_input.h"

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

std::string upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

std::string code_point(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// Four dotted numbers, one of them written with a leading zero ("010").
bool leading_zeros(std::string_view value) {
  int parts = 0;
  bool zero_led = false;
  for (std::size_t start = 0; start <= value.size(); ++parts) {
    const std::size_t end = std::min(value.find('.', start), value.size());
    const std::string_view part = value.substr(start, end - start);
    if (part.empty() || !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    zero_led = zero_led || (part.size() > 1 && part.front() == '0');
    start = end + 1;
  }
  return parts == 4 && zero_led;
}

// Checks a value as it would be written (a text as the unit's bytes).
Result<void> check_change(const link::Setting& info, std::string_view value, TextSource source) {
  if (!info.writable()) return fail(std::string(info.key) + " is read-only");
  switch (info.kind) {
    case ValueKind::Flag:
      if (!parse_flag_text(value)) return fail(std::string(info.key) + ": expected on or off");
      break;
    case ValueKind::Address:
      if (link::parse_ipv4(value)) break;
      if (leading_zeros(value))
        return fail(std::string(info.key) +
                    ": leading zeros are refused (resolvers read 010 as octal 8): " + std::string(value));
      return fail(std::string(info.key) + ": expected a dotted IPv4 address");
    case ValueKind::MacAddress:
      if (!parse_mac_text(value))
        return fail(std::string(info.key) + ": expected a MAC address like 00-1A-2B-3C-4D-5E");
      break;
    case ValueKind::Text: {
      // The unit is meant to hold no more than the settings dialog lets an
      // operator type; a longer text would not read back the same. What a
      // unit answered with, it holds, and may have back.
      const std::size_t limit = source == TextSource::Typed ? info.typing_limit : info.text_capacity();
      if (value.size() > limit)
        return fail(std::string(info.key) + ": at most " + std::to_string(limit) + " characters" +
                    (source == TextSource::Typed ? "" : ", as many as a unit holds"));
      if (value.find('\0') != std::string_view::npos) return fail(std::string(info.key) + ": holds a 0x00 byte");
      break;
    }
  }
  return {};
}

// What a JSON value is, for a refusal: "the string \"on\"", "the number 1".
std::string json_kind(const QJsonValue& v) {
  switch (v.type()) {
    case QJsonValue::String: return "the string \"" + shown_input(v.toString()) + "\"";
    case QJsonValue::Double: return "the number " + QString::number(v.toDouble()).toStdString();
    case QJsonValue::Bool: return v.toBool() ? "true" : "false";
    case QJsonValue::Null: return "null";
    case QJsonValue::Array: return "an array";
    case QJsonValue::Object: return "an object";
    case QJsonValue::Undefined: break;
  }
  return "nothing";
}

}  // namespace

const link::Setting* setting_named(std::string_view name) { return link::find_setting_by_key(upper(name)); }

Result<Change, ValueRefusal> typed_change(const link::Setting& info, const QString& typed, TextSource source) {
  const std::string name(info.key);
  std::string value;
  if (info.kind == ValueKind::Text) {
    const auto unfit_character =
        source == TextSource::Typed ? net::first_unfit_character(typed) : net::first_character_without_byte(typed);
    if (const auto c = unfit_character) {
      if (net::is_control_character(*c))
        return fail(ValueRefusal{name + ": holds the control character " + code_point(*c)});
      // Half of a pair that stands for one character: no character at all.
      if (*c >= 0xD800 && *c <= 0xDFFF) return fail(ValueRefusal{name + ": holds a lone surrogate, " + code_point(*c)});
      const char32_t unfit = *c;
      return fail(ValueRefusal{name + ": " + code_point(unfit) + " (" + QString::fromUcs4(&unfit, 1).toStdString() +
                               ") has no place in the unit's 8-bit text"});
    }
    value = net::to_latin1(typed);
  } else {
    value = typed.toStdString();
  }
  if (auto checked = check_change(info, value, source); !checked) return fail(ValueRefusal{checked.error()});
  return Change{info, value};
}

Result<Change, ValueRefusal> typed_change(const link::Setting& info, std::string_view utf8) {
  // Stateless: a sequence cut short at the end ("caf\xE9", a Latin-1 é) is
  // an error, not the start of a character still to come.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString typed = decoder(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
  if (decoder.hasError()) return fail(ValueRefusal{std::string(info.key) + ": not UTF-8 text"});
  return typed_change(info, typed);
}

Result<Change, ValueRefusal> parse_assignment(std::string_view text) {
  const auto eq = text.find('=');
  if (eq == std::string_view::npos || eq == 0)
    return fail(ValueRefusal{"expected KEY=VALUE, not '" + shown_input(text) + "'"});
  const auto info = setting_named(text.substr(0, eq));
  if (!info) return fail(ValueRefusal{"unknown setting '" + shown_input(text.substr(0, eq)) + "'"});
  return typed_change(*info, text.substr(eq + 1));
}

std::string value_shown(const link::UnitSettings& settings, Code setting) {
  return net::shown_unit_text(value_text(settings, setting)).toStdString();
}

std::string shown_input(std::string_view utf8) {
  return shown_input(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

std::string shown_input(const QString& text) { return net::shown_text(text).toStdString(); }

Result<Changes, ValueRefusal> changes_from_json(const QJsonObject& object, std::vector<UnfitValue>* unfit_identity) {
  Changes out;
  std::vector<link::Code> seen;
  for (auto it = object.begin(); it != object.end(); ++it) {
    const std::string key = it.key().toStdString();
    const auto info = setting_named(key);
    if (!info) return fail(ValueRefusal{"unknown setting '" + shown_input(it.key()) + "'"});
    // Keys in two cases name one setting: which one counts would be a guess.
    if (std::find(seen.begin(), seen.end(), info->code) != seen.end())
      return fail(ValueRefusal{std::string(info->key) + " is given twice"});
    seen.push_back(info->code);
    if (!info->writable()) continue;  // DYNAMIC_IP, which an export holds too
    QString typed;
    const QJsonValue v = it.value();
    // Flags as export writes them; anything else would be read one way here
    // and perhaps another way by whoever wrote it.
    if (info->kind == ValueKind::Flag && v.isBool()) {
      typed = v.toBool() ? QStringLiteral("on") : QStringLiteral("off");
    } else if (info->kind != ValueKind::Flag && v.isString()) {
      typed = v.toString();
    } else {
      const std::string expected = info->kind == ValueKind::Flag ? "true or false" : "a string";
      return fail(ValueRefusal{std::string(info->key) + ": expected " + expected + ", not " + json_kind(v)});
    }
    auto change = typed_change(*info, typed, TextSource::Held);
    if (change) {
      out.push_back(*change);
    } else if (unfit_identity && info->identity_rank != 0) {
      unfit_identity->push_back({info->code, change.error()});
    } else {
      return fail(change.error());
    }
  }
  return out;
}

Result<void> check_no_shared_identity(const Changes& changes, std::size_t units) {
  if (units < 2) return {};
  for (const Change& c : changes)
    if (c.info.identity_rank != 0)
      return fail(std::string(c.info.key) +
                  " would give several units one identity: set MAC, STATIC_IP and HOSTNAME one unit at a time, "
                  "or give each unit its own in a CSV plan (import --csv)" +
                  (c.info.code == link::Code::STATIC_IP ? " or successive addresses with STATIC_IP=A.B.C.D+" : ""));
  return {};
}

}  // namespace veltra::fleet
