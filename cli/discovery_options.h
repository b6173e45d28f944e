#pragma once
// Where the presence query goes, as discover and inventory take it: ranges
// swept at a rate, named units, and the broadcasts of the adapters.
#include <optional>
#include <string>

#include "cli/console.h"
#include "cli/options.h"
#include "fleet/sweep/sweep.h"

namespace veltra::cli {

// The plan the options ask for; an exit code when they cannot be followed
// (said on the console, a usage error naming the command).
std::optional<int> sweep_plan_from(const ParsedOptions& parsed, const std::string& command, Console& console,
                                   fleet::SweepPlan& plan);

// Sweeps as planned from a client of its own until done or stopped by
// Ctrl-C; an exit code when the socket failed (said on the console).
std::optional<int> run_sweep(const fleet::SweepPlan& plan, Console& console, fleet::SweepReport& report);

// What the sweep did beyond finding units: the queries of each round, and
// any the system refused to send.
void report_sweep(const fleet::SweepPlan& plan, const fleet::SweepReport& report, Console& console);

}  // namespace veltra::cli
