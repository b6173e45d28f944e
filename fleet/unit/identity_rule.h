#pragma once
// Which unit may take the identity settings (MAC, STATIC_IP, HOSTNAME) among
// a write's changes: what a settings document carries and what the write of
// one unit obeys.
#include <optional>
#include <string>
#include <vector>

#include "link/core/bytes.h"
#include "link/core/codes.h"

namespace veltra::fleet {

// When the identity settings (MAC, STATIC_IP, HOSTNAME) among the changes are written.
struct IdentityRule {
  bool always = true;               // set, a CSV plan, import --identity
  std::optional<link::Mac> source;  // otherwise only to the unit with this MAC
  // Identity settings of the document whose values no unit holds: the unit
  // they would be written to is refused (nothing written), every other one
  // keeps its own.
  std::vector<link::Code> unfit;
  std::string unfit_reason;
};

}  // namespace veltra::fleet
