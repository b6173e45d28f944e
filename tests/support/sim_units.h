#pragma once
// The simulated units of one test, on loopback addresses of its own, all
// stopped when it ends. The one way a test starts units: one at an address
// (with settings, faults, a log or any other part of its SimConfig), many on
// consecutive addresses served together, and one stopped or replaced by
// another unit at its address (units that change places).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "link/core/unit_settings.h"
#include "sim/sim_config.h"
#include "sim/sim_unit.h"

namespace veltra::tests {

class SimUnits {
 public:
  SimUnits() = default;
  ~SimUnits();  // stops every unit
  SimUnits(const SimUnits&) = delete;
  SimUnits& operator=(const SimUnits&) = delete;

  // A unit at `address` (port 33334 unless the config says otherwise),
  // started. Throws, which fails the test with the reason, when it cannot
  // start or when a unit of this test already stands there.
  sim::SimUnit& start(const std::string& address, const link::UnitSettings& settings = sim::default_settings(),
                      const sim::Faults& faults = {});
  sim::SimUnit& start(const sim::SimConfig& config);

  // `count` units from first.address on, the i-th as sim::unit_config makes
  // it (the next address, a MAC and a fault seed of its own), then shaped by
  // `shape` if given; served together, as one veltra-sim process serves
  // many (sim::UnitGroup), and stopped together.
  using Shape = std::function<void(int index, sim::SimConfig&)>;
  std::vector<sim::SimUnit*> start_many(int count, const sim::SimConfig& first, const Shape& shape = {});

  // The unit at `address`, started by start().
  sim::SimUnit& at(const std::string& address);
  // Whether a unit of this test stands (started, not stopped) at `address`.
  bool stands(const std::string& address) const { return singles_.contains(address); }
  // Stops the unit at `address`: from now on nothing answers there, and
  // another unit may start there. What it received stays readable.
  void stop(const std::string& address);
  // Stops the unit at config.address and starts this one in its place.
  sim::SimUnit& replace(const sim::SimConfig& config);
  // Stops every unit, before what else the test holds goes (a window's run).
  void stop_all();

 private:
  std::map<std::string, std::unique_ptr<sim::SimUnit>> singles_;
  std::vector<std::unique_ptr<sim::UnitGroup>> groups_;
  std::vector<std::unique_ptr<sim::SimUnit>> stopped_;
};

}  // namespace veltra::tests
