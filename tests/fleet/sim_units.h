#pragma once
// A simulated unit of its own at an address, for tests that meet real units.
#include <memory>
#include <stdexcept>
#include <string>

#include "sim/sim_unit.h"

namespace veltra::fleet::testing {

inline std::unique_ptr<sim::SimUnit> unit_at(const std::string& address, const sim::Faults& faults = {}) {
  sim::SimConfig config;
  config.address = address;
  config.faults = faults;
  auto unit = std::make_unique<sim::SimUnit>(config);
  std::string error;
  if (!unit->start(&error)) throw std::runtime_error(address + ": " + error);
  return unit;
}

}  // namespace veltra::fleet::testing
