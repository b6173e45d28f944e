#pragma once
// What a run prints as its units finish, and how it ends: one line (or JSON
// object) per unit, the summary, --failed-hosts and the exit code. Units
// report through events(); a job's result is kept until the runner reports
// its unit finished.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/fleet_options.h"
#include "cli/unit_result.h"
#include "fleet/run/fleet_run.h"

namespace veltra::cli {

class RunPrinter {
 public:
  RunPrinter(const std::vector<fleet::UnitTarget>& targets, const FleetOptions& options, Console& console);

  // also: told of every report first (a progress bar).
  fleet::RunEvents events(std::function<void(const fleet::UnitProgress&)> also = {});
  // Keeps a unit's result until the runner reports it finished; what the
  // runner's rules go by.
  fleet::UnitVerdict keep(std::size_t index, UnitResult result);
  // The summary, --failed-hosts, and the run's exit code.
  int finish(const fleet::RunTally& tally);
  fleet::RunOptions run_options() const;

 private:
  void report(const fleet::UnitProgress& finished, const UnitResult& r);
  void summary(const fleet::RunTally& tally);

  const std::vector<fleet::UnitTarget>& targets_;
  const FleetOptions& options_;
  Console& console_;
  // Each unit's result, kept by whoever served it until the runner reports it finished.
  std::vector<std::unique_ptr<UnitResult>> results_;
  std::vector<int> statuses_;
  std::atomic<int> single_code_{kExitOk};
  // Units a stop kept from starting, told in one line; the first by name.
  std::atomic<std::size_t> never_started_{0};
  std::string first_never_started_;
};

}  // namespace veltra::cli
