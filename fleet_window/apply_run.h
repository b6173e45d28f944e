#pragma once
// What the apply form gave, checked as veltra checks set and import, and what
// a preview leaves for the write: per unit, the changes the operator saw.
#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fleet/write/apply_settings.h"
#include "fleet_window/apply_dialog.h"
#include "fleet_window/preview.h"
#include "fleet_window/unit_row.h"

namespace veltra::fleet_window {

struct CheckedApply {
  ApplyInput::Source source = ApplyInput::Source::Values;
  fleet::Changes changes;                      // Values, Document: for every selected unit
  std::optional<std::uint32_t> seriesStart;    // Values: STATIC_IP counting up from here, unit by unit
  fleet::IdentityRule identity;                // a document's identity goes to its own unit only
  std::vector<fleet::UnitTarget> planTargets;  // Plan: its hosts in its order, with the MAC a row names
  std::map<std::string, fleet::Changes> plan;  // by host
};

// The form's choice as veltra would take it, or the message veltra would
// give (set's and import's texts); selectedUnits is how many it is for.
Result<CheckedApply> checkApplyInput(const ApplyInput& input, int selectedUnits);

struct PlannedWrite {
  fleet::UnitTarget target;  // where, and which unit: the row's MAC, the plan's, then the one the preview read
  UnitRow row;               // the unit's row as the table had it (key empty: not in the table yet)
  fleet::Changes changes;
  fleet::IdentityRule identity;
};

// A write's end as its row says it: read back and matching, differing,
// silent after so many commands, stopped, refused by the identity rule.
fleet::UnitVerdict writeVerdict(const fleet::ApplyOutcome& outcome, const fleet::IdentityRule& identity);

// A preview's end for one unit: what it would change, or why it cannot be written.
PreviewUnit previewUnit(const fleet::ApplyOutcome& outcome, const fleet::UnitVerdict& verdict);

}  // namespace veltra::fleet_window
