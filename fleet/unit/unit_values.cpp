/*
 * Converts settings between the UnitSettings struct and text or JSON. Each setting row's kind and
 * member pointer reach the field, so one switch per direction serves every setting.
 */
#include "fleet/unit/unit_values.h"

#include <algorithm>
#include <cctype>

#include "link/core/hex.h"
#include "link/net/latin1.h"

namespace veltra::fleet {

using link::Code;
using link::ValueKind;

std::optional<bool> parse_flag_text(std::string_view value) {
  std::string v(value);
  // Upper-casing first makes the match ignore case, so "On", "yes" and "TRUE" all count.
  std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (v == "1" || v == "ON" || v == "TRUE" || v == "YES") return true;
  if (v == "0" || v == "OFF" || v == "FALSE" || v == "NO") return false;
  return std::nullopt;
}

// The groups go through the same conversion as the settings dialog's MAC text.
std::optional<link::Mac> parse_mac_text(std::string_view value) {
  // Length 17 with a separator at positions 2, 5, 8, 11 and 14 fixes the shape "00-1A-2B-3C-4D-5E"
  // before the hex is converted; either separator passes at each position here.
  if (value.size() != 17) return std::nullopt;
  for (std::size_t i = 2; i < 17; i += 3)
    if (value[i] != '-' && value[i] != ':') return std::nullopt;
  try {
    return link::parse_mac(value);
  } catch (const link::ConversionError&) {
    return std::nullopt;
  }
}

void apply_changes(link::UnitSettings& s, const Changes& changes) {
  for (const Change& c : changes) {
    const link::Setting& row = c.info;
    switch (row.kind) {
      // The dereferences rely on each change having been checked when it was made; applying an
      // unchecked value is outside that precondition.
      case ValueKind::Flag: s.*row.flag = *parse_flag_text(c.value); break;
      case ValueKind::Address: s.*row.address = *link::parse_ipv4(c.value); break;
      case ValueKind::MacAddress: s.*row.mac = *parse_mac_text(c.value); break;
      case ValueKind::Text: s.*row.text = c.value; break;
    }
  }
}

std::string value_text(const link::UnitSettings& s, Code setting) {
  const link::Setting& row = *link::find_setting(setting);
  switch (row.kind) {
    case ValueKind::Flag: return s.*row.flag ? "on" : "off";
    case ValueKind::Address: return link::format_ipv4(s.*row.address);
    case ValueKind::MacAddress: return link::format_mac(s.*row.mac);
    case ValueKind::Text: return s.*row.text;
  }
  // Reached only for a kind the switch does not list; the text is then empty.
  return {};
}

QJsonValue value_json(const link::UnitSettings& settings, Code setting) {
  const std::string text = value_text(settings, setting);
  // Flags become JSON booleans; every other value is a string whose characters carry its bytes one
  // to one.
  if (link::find_setting(setting)->kind == ValueKind::Flag) return QJsonValue(text == "on");
  return QJsonValue(net::from_latin1(text));
}

QJsonObject settings_json(const link::UnitSettings& settings, bool with_password) {
  QJsonObject out;
  for (const auto& info : link::settings_in_load_order()) {
    if (info.secret && !with_password) continue;
    out.insert(net::from_latin1(info.key), value_json(settings, info.code));
  }
  return out;
}

std::string shown_value(const QJsonValue& v) {
  if (v.isBool()) return v.toBool() ? "on" : "off";
  if (v.isNull() || v.isUndefined()) return "-";
  return net::shown_unit_text(net::to_latin1(v.toString())).toStdString();
}

std::vector<Code> changed_settings(const link::UnitSettings& before, const link::UnitSettings& after) {
  std::vector<Code> changed;
  for (const auto& info : link::settings_in_write_order())
    if (value_text(after, info.code) != value_text(before, info.code)) changed.push_back(info.code);
  return changed;
}

}  // namespace veltra::fleet
