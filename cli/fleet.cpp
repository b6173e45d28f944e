#include "cli/fleet.h"

#include "cli/run_printer.h"
#include "cli/stop.h"

namespace veltra::cli {

int run_fleet(const std::vector<fleet::UnitTarget>& targets, const FleetOptions& options, const UnitJob& job,
              Console& console) {
  RunPrinter printer(targets, options, console);
  const ExchangesRunning exchanges;
  fleet::FleetRun run(targets, printer.run_options(), printer.events(), [] { return stop_requested(); });
  const fleet::RunTally tally =
      run.run([&](fleet::UnitContext& unit) { return printer.keep(unit.index(), job(unit)); });
  return printer.finish(tally);
}

int run_fleet_upload(const std::vector<fleet::UnitTarget>& targets, const FleetOptions& options,
                     const fleet::UploadWork& work, const UploadResult& result, const UploadPercent& percent,
                     Console& console) {
  RunPrinter printer(targets, options, console);
  auto bar = [&percent](const fleet::UnitProgress& p) {
    if (percent && p.phase == fleet::UnitPhase::Uploading) percent(p.index, p.percent);
  };
  const ExchangesRunning exchanges;
  fleet::FleetRun run(targets, printer.run_options(), printer.events(bar), [] { return stop_requested(); });
  // Only Ctrl-C or SIGTERM ends a transfer under way: progress that cannot be
  // shown is a courtesy lost, and the unit would be left with part of a file.
  const fleet::RunTally tally = run.upload(
      work, [&](std::size_t index, const fleet::UnitEnd& end) { return printer.keep(index, result(index, end)); },
      [] { return stopped_by_signal(); });
  return printer.finish(tally);
}

}  // namespace veltra::cli
