/*
 * Checks setting values typed by people or read from JSON, and converts a unit's stored settings
 * to text and JSON. A typed text value is first checked for characters the unit's 8-bit text
 * cannot hold, then every value is checked by its kind in check_change, and only then becomes a
 * Change. apply_changes relies on that check and dereferences the parse results directly. flag_of,
 * address_of and text_of map a setting code to the matching field of a const or mutable settings
 * struct, so reading and writing share one mapping.
 */
#include "cli/setting_values.h"

#include <QJsonValue>
#include <QStringDecoder>
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "link/core/hex.h"
#include "link/core/reply.h"
#include "link/net/latin1.h"

namespace veltra::cli {
namespace {

using link::Code;
using link::ValueKind;

std::string upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

// Case-insensitive through upper(): "On", "yes" and "1" all give true; anything else, an empty
// value included, gives nothing.
std::optional<bool> parse_flag(std::string_view value) {
  const std::string v = upper(value);
  if (v == "1" || v == "ON" || v == "TRUE" || v == "YES") return true;
  if (v == "0" || v == "OFF" || v == "FALSE" || v == "NO") return false;
  return std::nullopt;
}

// Six groups of two hex digits split by "-" or ":"; the groups themselves go
// through the same conversion as the settings dialog's MAC text.
std::optional<link::Mac> parse_mac_value(std::string_view value) {
  // 17 is six two-digit groups plus five separators, which sit at offsets 2, 5, 8, 11 and 14, as
  // in 00-1A-2B-3C-4D-5E.
  if (value.size() != 17) return std::nullopt;
  for (std::size_t i = 2; i < 17; i += 3)
    if (value[i] != '-' && value[i] != ':') return std::nullopt;
  // parse_mac reports bad hex digits by throwing; the exception becomes an empty result here.
  try {
    return link::parse_mac(value);
  } catch (const link::ConversionError&) {
    return std::nullopt;
  }
}

template <class S>
auto* flag_of(S& s, Code c) {
  // Any code other than DHCP and NTP falls to ntp_static, so callers must pass a flag code.
  return c == Code::DHCP ? &s.dhcp : c == Code::NTP ? &s.ntp : &s.ntp_static;
}

template <class S>
auto* address_of(S& s, Code c) {
  switch (c) {
    case Code::GATEWAY: return &s.gateway;
    case Code::NETMASK: return &s.netmask;
    case Code::STATIC_IP: return &s.static_ip;
    case Code::NTP_SERVER: return &s.ntp_server;
    default: return &s.dynamic_ip;
  }
}

template <class S>
auto* text_of(S& s, Code c) {
  switch (c) {
    case Code::HOSTNAME: return &s.hostname;
    case Code::MAIL_NAME: return &s.mail_name;
    case Code::MAIL_PASS: return &s.mail_pass;
    case Code::MAIL_SMTP: return &s.mail_smtp;
    default: return &s.mail_rcpt;
  }
}

std::string code_point(char32_t c) {
  char text[16];
  // At least four hex digits: 0xE9 gives "U+00E9" and 0x1F600 gives "U+1F600"; 16 bytes hold any
  // char32_t written this way.
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// Checks a value as it would be written (a text as the unit's bytes).
std::optional<std::string> check_change(const link::SettingInfo& info, std::string_view value) {
  // Read-only is refused before the kind is looked at, so even a well-formed value for such a
  // setting fails.
  if (!info.writable) return std::string(info.name) + " is read-only";
  switch (info.kind) {
    case ValueKind::Flag:
      if (!parse_flag(value)) return std::string(info.name) + ": expected on or off";
      break;
    case ValueKind::Address:
      if (!link::parse_ipv4(value)) return std::string(info.name) + ": expected a dotted IPv4 address";
      break;
    case ValueKind::MacAddress:
      if (!parse_mac_value(value)) return std::string(info.name) + ": expected a MAC address like 00-1A-2B-3C-4D-5E";
      break;
    case ValueKind::Text:
      // The unit is meant to hold no more than the settings dialog lets an
      // operator type; a longer text would not read back the same.
      if (value.size() > info.text_limit)
        return std::string(info.name) + ": at most " + std::to_string(info.text_limit) + " characters";
      if (value.find('\0') != std::string_view::npos) return std::string(info.name) + ": holds a 0x00 byte";
      break;
  }
  return std::nullopt;
}

}  // namespace

std::optional<link::SettingInfo> setting_named(std::string_view name) { return link::setting_by_name(upper(name)); }

std::optional<Refusal> typed_change(const link::SettingInfo& info, const QString& typed, Change& out) {
  const std::string name(info.name);
  std::string value;
  if (info.kind == ValueKind::Text) {
    // The 8-bit check comes before conversion, so to_latin1 only sees characters it can hold; the
    // true flag marks the refusal as an unfit character, which import turns into a usage exit.
    if (const auto c = net::first_unfit_character(typed)) {
      if (net::is_control_character(*c)) return Refusal{name + ": holds the control character " + code_point(*c), true};
      const char32_t unfit = *c;
      return Refusal{name + ": " + code_point(unfit) + " (" + QString::fromUcs4(&unfit, 1).toStdString() +
                         ") has no place in the unit's 8-bit text",
                     true};
    }
    value = net::to_latin1(typed);
  } else {
    value = typed.toStdString();
  }
  if (auto error = check_change(info, value)) return Refusal{*error};
  out = Change{info, value};
  return std::nullopt;
}

std::optional<Refusal> typed_change(const link::SettingInfo& info, std::string_view utf8, Change& out) {
  QStringDecoder decoder(QStringDecoder::Utf8);
  // Decoded first, so bytes from the command line or a CSV cell go through the same character
  // checks as text from JSON.
  const QString typed = decoder(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
  if (decoder.hasError()) return Refusal{std::string(info.name) + ": not UTF-8 text", true};
  return typed_change(info, typed, out);
}

std::optional<Refusal> parse_assignment(std::string_view text, Change& out) {
  const auto eq = text.find('=');
  // eq == 0 refuses "=on"; only the first '=' splits, so "HOSTNAME=a=b" sets the text "a=b".
  if (eq == std::string_view::npos || eq == 0) return Refusal{"expected KEY=VALUE, not '" + std::string(text) + "'"};
  const auto info = setting_named(text.substr(0, eq));
  if (!info) return Refusal{"unknown setting '" + std::string(text.substr(0, eq)) + "'"};
  return typed_change(*info, text.substr(eq + 1), out);
}

void apply_changes(link::UnitSettings& s, const Changes& changes) {
  for (const Change& c : changes) {
    switch (c.info.kind) {
      // The dereferences rely on each Change having passed check_change, which already proved that
      // the value parses.
      case ValueKind::Flag: *flag_of(s, c.info.code) = *parse_flag(c.value); break;
      case ValueKind::Address: *address_of(s, c.info.code) = *link::parse_ipv4(c.value); break;
      case ValueKind::MacAddress: s.mac = *parse_mac_value(c.value); break;
      case ValueKind::Text: *text_of(s, c.info.code) = c.value; break;
    }
  }
}

std::string value_text(const link::UnitSettings& settings, Code setting) {
  const link::UnitSettings& s = settings;
  const auto info = link::setting_info(link::byte_of(setting));
  switch (info->kind) {
    case ValueKind::Flag: return *flag_of(s, setting) ? "on" : "off";
    case ValueKind::Address: return link::format_ipv4(*address_of(s, setting));
    case ValueKind::MacAddress: return link::format_mac(s.mac);
    case ValueKind::Text: return *text_of(s, setting);
  }
  return {};
}

std::string value_shown(const link::UnitSettings& settings, Code setting) {
  return net::shown_unit_text(value_text(settings, setting)).toStdString();
}

QJsonValue value_json(const link::UnitSettings& settings, Code setting) {
  const auto info = link::setting_info(link::byte_of(setting));
  const std::string text = value_text(settings, setting);
  // Flags become JSON booleans; every other kind becomes a string decoded from Latin-1.
  if (info->kind == ValueKind::Flag) return QJsonValue(text == "on");
  return QJsonValue(net::from_latin1(text));
}

QJsonObject settings_json(const link::UnitSettings& settings, bool withPassword) {
  QJsonObject out;
  for (const auto& info : link::settings_in_load_order()) {
    // The password setting is left out entirely unless withPassword; the other keys follow the
    // load order.
    if (info.code == Code::MAIL_PASS && !withPassword) continue;
    out.insert(net::from_latin1(info.name),
               value_json(settings, info.code));
  }
  return out;
}

std::optional<Refusal> changes_from_json(const QJsonObject& object, Changes& out) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    const std::string key = it.key().toStdString();
    const auto info = setting_named(key);
    if (!info) return Refusal{"unknown setting '" + key + "'"};
    // Read-only settings are skipped silently, so an exported document that holds them imports
    // without error; an unknown key still refuses the whole object.
    if (!info->writable) continue;
    QString typed;
    const QJsonValue v = it.value();
    // A flag takes a JSON bool or a string such as "on"; other kinds take only strings, so a
    // number such as 8080 is refused.
    if (info->kind == ValueKind::Flag && v.isBool()) {
      typed = v.toBool() ? QStringLiteral("on") : QStringLiteral("off");
    } else if (v.isString()) {
      typed = v.toString();
    } else {
      return Refusal{key + (info->kind == ValueKind::Flag ? ": expected true or false" : ": expected a string")};
    }
    Change change;
    // The first refused value stops the scan; out may already hold the changes before it.
    if (auto refusal = typed_change(*info, typed, change)) return refusal;
    out.push_back(change);
  }
  return std::nullopt;
}

}  // namespace veltra::cli
