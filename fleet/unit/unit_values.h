#pragma once
// A unit's settings as values people and files read: text and JSON, and the
// checked changes that give settings new values.
#include <QJsonObject>
#include <QJsonValue>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/core/codes.h"
#include "link/core/unit_settings.h"

namespace veltra::fleet {

// One setting to give a new value, checked when it was made.
struct Change {
  link::Setting info;
  std::string value;  // a text as the unit's 8-bit bytes; other values as text
};
using Changes = std::vector<Change>;

// Flags: on/off, 1/0, true/false, yes/no in any case.
std::optional<bool> parse_flag_text(std::string_view value);
// Six groups of two hex digits split by "-" or ":".
std::optional<link::Mac> parse_mac_text(std::string_view value);

// Applies checked changes.
void apply_changes(link::UnitSettings& settings, const Changes& changes);

// The value as text: on/off, dotted addresses, the MAC with "-", texts as the
// unit's bytes.
std::string value_text(const link::UnitSettings& settings, link::Code setting);

// Texts in JSON carry each byte as the character of the same number
// (U+0000 to U+00FF), so any byte a unit holds survives an export and import.
QJsonValue value_json(const link::UnitSettings& settings, link::Code setting);
QJsonObject settings_json(const link::UnitSettings& settings, bool with_password);
// A value of a report or the audit log as a person reads it: on/off, "-" for
// none, a unit's text with control characters escaped.
std::string shown_value(const QJsonValue& value);

// The settings whose values differ, in write order.
std::vector<link::Code> changed_settings(const link::UnitSettings& before, const link::UnitSettings& after);

}  // namespace veltra::fleet
