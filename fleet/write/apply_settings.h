#pragma once
// The work of writing settings to one unit: read what it holds, put the
// changes over it, write all thirteen writable settings (each recorded in the
// audit log before it goes out) and, if asked, read them back. Or, as a dry
// run, only read and say what would change.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "fleet/audit/audit_log.h"
#include "fleet/inventory/inventory_notes.h"
#include "fleet/run/fleet_run.h"
#include "fleet/unit/identity_rule.h"
#include "fleet/unit/unit_values.h"
#include "link/net/settings_exchange.h"

namespace veltra::fleet {

struct ApplyRequest {
  Changes changes;
  IdentityRule identity;
  bool verify = false;
  bool dry_run = false;
  int attempts = 2;                 // a read without reply is asked this often in all
  AuditLog* audit = nullptr;        // required unless dry_run
  InventoryNotes* notes = nullptr;  // told of every unit written, for the remembered inventory
};

struct ApplyOutcome {
  enum class End {
    Silent,          // no reply to the first read: nothing written
    StoppedReading,  // the run stopped before all was read: nothing written
    OtherUnit,       // not the unit expected at the address (refusal says why): nothing written
    UnfitIdentity,   // the identity rule's unfit values would go to this unit: nothing written
    UnknownValues,   // settings neither read nor given: nothing written
    DryRun,          // read; what would change is in changed
    StoppedWriting,  // the run stopped between two write commands
    Written,         // all write commands went out (and were read back, if asked)
  };
  End end = End::Silent;
  net::SettingsRead before;
  link::UnitSettings wanted;
  std::vector<link::Code> kept;     // identity settings the rule kept from this unit
  std::vector<link::Code> unknown;  // End::UnknownValues
  std::vector<link::Code> changed;  // values that differ from the unit's, in write order
  std::size_t sent = 0;
  std::size_t total = 0;  // write commands in all
  std::string refusal;    // End::OtherUnit

  // After writing with verify:
  enum class ReadBack { NotAsked, Done, Silent, Stopped };
  ReadBack read_back = ReadBack::NotAsked;
  net::SettingsRead after;
  std::vector<link::Code> differing;  // read back with another value, or without a reply, in write order
};

// What the write did, or why the audit log refused one of its lines: no unit
// may be written unrecorded, so that stops the whole run (no new unit
// starts), and the reason says that command and those after it were not
// sent. A dry run records nothing and is never refused.
Result<ApplyOutcome> apply_settings(UnitContext& unit, const ApplyRequest& request);

}  // namespace veltra::fleet
