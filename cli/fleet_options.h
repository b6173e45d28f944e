#pragma once
// The options every command that talks to units takes, as the parser gave
// them, turned into what shapes its run.
#include <string>

#include "base/result.h"
#include "cli/options.h"
#include "fleet/run/run_gate.h"

namespace veltra::cli {

struct FleetOptions {
  int jobs = 32;
  int timeout_ms = 300;
  int attempts = 2;  // a read without a reply is asked this often in all
  bool json = false;
  fleet::RunRules rules;
  std::string failed_hosts;  // --failed-hosts: where the hosts that did not succeed go
  std::string command;       // named in the --failed-hosts file
};

// The options from the parsed command line; the error text on a bad value.
Result<FleetOptions> fleet_options(const ParsedOptions& parsed);

}  // namespace veltra::cli
