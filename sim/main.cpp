// veltra-sim: a simulated unit to point the setup tool at.
#include <QCoreApplication>
#include <cstdio>
#include <vector>

#include "sim/sim_unit.h"
#include "sim/stop_wait.h"

// Only link/core's builders throw here, and only for a call no input can
// make: such an error ends the program loudly, as it should.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
  std::vector<std::string> args(argv + 1, argv + argc);
  const auto parsed = veltra::sim::parse_args(args);
  if (!parsed) {
    std::fprintf(stderr, "veltra-sim: %s\n\n%s", parsed.error().c_str(), veltra::sim::usage_text().c_str());
    return 2;
  }
  if (parsed->help) {
    std::fputs(veltra::sim::usage_text().c_str(), stdout);
    return 0;
  }

  veltra::sim::prepare_stop_wait();

  QCoreApplication app(argc, argv);
  // One unit per consecutive address, each on a socket of its own, served
  // by a thread per 64 units. Nothing outside this process can read a
  // unit's history of datagrams, so none is kept.
  std::vector<veltra::sim::SimConfig> configs;
  for (int i = 0; i < parsed->config.units; ++i) {
    configs.push_back(veltra::sim::unit_config(parsed->config, i));
    configs.back().datagrams_kept = {0, 0};
  }
  veltra::sim::UnitGroup units(configs);
  if (const auto started = units.start(); !started) {
    const veltra::sim::GroupStartFailure& failed = started.error();
    std::fprintf(stderr, "veltra-sim: cannot start on %s:%u: %s\n", configs[failed.unit].address.c_str(),
                 static_cast<unsigned>(configs[failed.unit].port), failed.text.c_str());
    return 1;
  }
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (units.size() == 1 || i == 0 || i + 1 == units.size())
      std::fprintf(stderr, "veltra-sim: listening on %s:%u\n", configs[i].address.c_str(),
                   static_cast<unsigned>(units.unit(i).port()));
  }
  if (parsed->config.units > 1) std::fprintf(stderr, "veltra-sim: %d units\n", parsed->config.units);

  const std::string stopped_by = veltra::sim::wait_for_stop();
  units.stop();
  std::fprintf(stderr, "veltra-sim: stopped by %s\n", stopped_by.c_str());
  return 0;
}
