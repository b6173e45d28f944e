/*
 * Shared helpers for the settings commands: they name setting codes for reports, show a value with
 * secret settings masked, and read a unit's settings. The read turns an interruption, a silent
 * unit or a different unit at the address into a UnitResult, and gives nullopt only when the
 * caller may go on.
 */
#include "cli/settings_reading.h"

#include <algorithm>

#include "cli/setting_values.h"
#include "link/core/codes.h"
#include "link/net/latin1.h"

namespace veltra::cli {

using link::Code;

QJsonArray names_json(const std::vector<Code>& codes) {
  QJsonArray out;
  for (Code c : codes) out.append(net::from_latin1(link::code_name(link::byte_of(c))));
  return out;
}

std::string names_text(const std::vector<Code>& codes) {
  std::string out;
  // A separator goes before every name but the first, so two codes give "first, second" and no
  // codes give an empty string.
  for (Code c : codes) out += (out.empty() ? "" : ", ") + std::string(link::code_name(link::byte_of(c)));
  return out;
}

bool holds(const std::vector<Code>& codes, Code c) { return std::find(codes.begin(), codes.end(), c) != codes.end(); }

std::string shown(const link::UnitSettings& s, Code c, bool show_secrets) {
  // Masking depends only on the setting's secret flag, not on its value.
  if (link::find_setting(c)->secret && !show_secrets) return kMaskedPassword;
  return value_shown(s, c);
}

std::optional<UnitResult> read_or_fail(fleet::UnitContext& unit, const FleetOptions& options, net::SettingsRead& read,
                                       const char* what) {
  unit.reading();
  read = net::read_settings(unit.client(), unit.address(), options.attempts, unit.keep_going_function());
  // A stop counts as an interruption only when the read was left incomplete; a read that completed
  // before the stop is still used.
  if (!unit.keep_going() && !read.complete()) return interrupted(std::string("stopped while reading; ") + what);
  if (read.silent) return silent();
  // Another unit at the address: nothing of it is shown or written as the named unit's.
  if (auto same = unit.confirm(read); !same) return failed(same.error() + "; " + what);
  return std::nullopt;
}

}  // namespace veltra::cli
