#pragma once
// What get, set, import and export share: reading a unit's settings and
// naming settings in their reports.
#include <QJsonArray>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "cli/fleet.h"
#include "link/core/unit_settings.h"
#include "link/net/settings_exchange.h"

namespace veltra::cli {

// Setting names for a report: a JSON array, or "A, B, C".
QJsonArray names_json(const std::vector<link::Code>& codes);
std::string names_text(const std::vector<link::Code>& codes);

bool holds(const std::vector<link::Code>& codes, link::Code c);

// The value as a person reads it on one line: control characters escaped,
// a secret masked unless asked for.
std::string shown(const link::UnitSettings& s, link::Code c, bool showSecrets);

// Reads the settings, or says why the unit cannot go on; what names what is
// left undone ("nothing shown").
std::optional<UnitResult> read_or_fail(fleet::UnitContext& unit, const FleetOptions& options, net::SettingsRead& read,
                                       const char* what);

}  // namespace veltra::cli
