#pragma once
// The work of set and import on one unit: read it, put the changes over what
// it holds, write all thirteen settings and, if asked, read them back.
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "cli/fleet.h"
#include "cli/setting_values.h"

namespace veltra::cli {

// When the identity settings among the changes are written.
struct IdentityRule {
  bool always = true;               // set, a CSV plan, import --identity
  std::optional<link::Mac> source;  // otherwise only to the unit with this MAC
  // Identity settings of the document whose values no unit holds: the unit
  // they would be written to is refused (nothing written), every other one
  // keeps its own.
  std::vector<link::Code> unfit;
  std::string unfitReason;
};

struct ApplyOptions {
  bool verify = false;
  bool showSecrets = false;
  IdentityRule identity;
};

// Identity settings the rule keeps from this unit are named in keptOut.
UnitResult apply_job(const QString& address, net::UdpClient& client, const FleetOptions& options,
                     const Changes& asked, const ApplyOptions& apply, std::vector<link::Code>* keptOut = nullptr);

}  // namespace veltra::cli
