#pragma once
// The work of set and import on one unit, as the command line reports it:
// read it, put the changes over what it holds, write all thirteen settings
// and, if asked, read them back; or, as a dry run, say what would change.
#include <vector>

#include "cli/fleet.h"
#include "cli/setting_values.h"
#include "fleet/write/apply_settings.h"

namespace veltra::cli {

using fleet::IdentityRule;

struct ApplyOptions {
  bool verify = false;
  bool show_secrets = false;
  bool dry_run = false;
  IdentityRule identity;
  fleet::AuditLog* audit = nullptr;        // required unless dry_run
  fleet::InventoryNotes* notes = nullptr;  // what was written, for the remembered inventory
};

// Identity settings the rule keeps from this unit are named in kept_out.
UnitResult apply_job(fleet::UnitContext& unit, const FleetOptions& options, const Changes& asked,
                     const ApplyOptions& apply, std::vector<link::Code>* kept_out = nullptr);

}  // namespace veltra::cli
