#pragma once
// The command line's side of a fleet run (the run itself is fleet/fleet_run.h):
// each unit's job on a worker thread, or one file uploaded to every unit,
// printed by RunPrinter (run_printer.h): one result line per unit as it
// finishes, a summary, and one exit code for the whole run.
#include <functional>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/fleet_options.h"
#include "cli/unit_result.h"
#include "fleet/run/fleet_run.h"

namespace veltra::cli {

// The job runs on a worker thread with that thread's own client. It must look
// at unit.keep_going() between its steps.
using UnitJob = std::function<UnitResult(fleet::UnitContext& unit)>;

// Runs the job for every host (names are looked up first) and prints as
// described above. The exit code is the unit's own with one host; with
// several, 0 when all succeeded, the stop's code when stopped, else 1. Fewer
// units than --jobs are served at once when the open-files limit is short.
// The hosts that did not succeed go to --failed-hosts.
int run_fleet(const std::vector<fleet::UnitTarget>& targets, const FleetOptions& options, const UnitJob& job,
              Console& console);

// How one unit's upload ended, as the command line tells it.
using UploadResult = std::function<UnitResult(std::size_t index, const fleet::UnitEnd& end)>;
// Each new percentage of a unit's upload, for a progress bar.
using UploadPercent = std::function<void(std::size_t index, int percent)>;

// Uploads one file to every host, all from the calling thread (see
// fleet::FleetRun::upload), printing, writing --failed-hosts and exiting as
// run_fleet does.
int run_fleet_upload(const std::vector<fleet::UnitTarget>& targets, const FleetOptions& options,
                     const fleet::UploadWork& work, const UploadResult& result, const UploadPercent& percent,
                     Console& console);

}  // namespace veltra::cli
