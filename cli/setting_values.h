#pragma once
// The fourteen settings as text and JSON for people and scripts, and the
// changes asked for on the command line or in a file.
#include <QJsonObject>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/core/codes.h"
#include "link/core/unit_settings.h"

namespace veltra::cli {

// One setting to give a new value. The value is checked when it is made.
struct Change {
  link::SettingInfo info;
  std::string value;  // text as the user wrote it (8-bit bytes)
};
using Changes = std::vector<Change>;

// A setting by its name, in any case ("hostname", "MAIL_PASS").
std::optional<link::SettingInfo> setting_named(std::string_view name);

// Checks that value can be written to this setting: flags on/off, 1/0,
// true/false, yes/no; dotted IPv4 addresses; MACs like 00-1A-2B-3C-4D-5E (or
// with ":"); texts within the setting's length limit and without a 0x00 byte.
// DYNAMIC_IP is read-only. Returns the reason when it cannot.
std::optional<std::string> check_change(const link::SettingInfo& info, std::string_view value);

// "KEY=VALUE" into a checked change, or the reason it is refused.
std::optional<std::string> parse_assignment(std::string_view text, Change& out);

// Applies checked changes.
void apply_changes(link::UnitSettings& settings, const Changes& changes);

// The value as text, the form check_change accepts back: on/off, dotted
// addresses, the MAC with "-", texts as their bytes.
std::string value_text(const link::UnitSettings& settings, link::Code setting);

// Texts in JSON carry each byte as the character of the same number
// (U+0000 to U+00FF), so any byte a unit holds survives an export and import.
QJsonObject settings_json(const link::UnitSettings& settings, bool withPassword);
QJsonValue value_json(const link::UnitSettings& settings, link::Code setting);

// Changes from a JSON object of settings (an export's "settings" member, or a
// bare object): every key present is written; DYNAMIC_IP, being read-only, is
// skipped. Returns the reason for the first key or value that does not fit.
std::optional<std::string> changes_from_json(const QJsonObject& object, Changes& out);

inline constexpr const char* kMaskedPassword = "********";

}  // namespace veltra::cli
