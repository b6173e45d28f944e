/*
 * Owns the simulated units a test starts, and stops them all when it ends. Single units are kept
 * by address, one running unit per address. Groups from start_many are kept apart and are reached
 * only through the pointers that call returns. A stopped unit moves into stopped_ instead of being
 * destroyed, so a reference a test still holds stays valid until stop_all.
 */
#include "tests/support/sim_units.h"

#include <stdexcept>

namespace veltra::tests {

SimUnits::~SimUnits() { stop_all(); }

sim::SimUnit& SimUnits::start(const std::string& address, const link::UnitSettings& settings,
                              const sim::Faults& faults) {
  sim::SimConfig config;
  config.address = address;
  config.settings = settings;
  config.faults = faults;
  return start(config);
}

sim::SimUnit& SimUnits::start(const sim::SimConfig& config) {
  // Throws before building a unit, so a duplicate address leaves the running unit untouched. Only
  // single units are checked here, not those of groups.
  if (singles_.contains(config.address))
    throw std::logic_error("a unit of this test stands at " + config.address + " already");
  auto unit = std::make_unique<sim::SimUnit>(config);
  // A unit that fails to start is destroyed as the exception leaves and never enters singles_.
  if (const auto started = unit->start(); !started)
    throw std::runtime_error("simulated unit at " + config.address + ": " + started.error());
  return *singles_.emplace(config.address, std::move(unit)).first->second;
}

std::vector<sim::SimUnit*> SimUnits::start_many(int count, const sim::SimConfig& first, const Shape& shape) {
  std::vector<sim::SimConfig> configs;
  for (int i = 0; i < count; ++i) {
    // shape gets config i after unit_config has derived it from first, so it can override any
    // field for that one unit.
    configs.push_back(sim::unit_config(first, i));
    if (shape) shape(i, configs.back());
  }
  auto group = std::make_unique<sim::UnitGroup>(configs);
  if (const auto started = group->start(); !started)
    throw std::runtime_error("simulated unit at " + configs[started.error().unit].address + ": " +
                             started.error().text);
  std::vector<sim::SimUnit*> units;
  for (std::size_t i = 0; i < group->size(); ++i) units.push_back(&group->unit(i));
  groups_.push_back(std::move(group));
  return units;
}

sim::SimUnit& SimUnits::at(const std::string& address) {
  const auto it = singles_.find(address);
  if (it == singles_.end()) throw std::logic_error("no unit of this test stands at " + address);
  return *it->second;
}

void SimUnits::stop(const std::string& address) {
  at(address).stop();
  const auto it = singles_.find(address);
  stopped_.push_back(std::move(it->second));
  singles_.erase(it);
}

sim::SimUnit& SimUnits::replace(const sim::SimConfig& config) {
  stop(config.address);
  return start(config);
}

void SimUnits::stop_all() {
  for (auto& [address, unit] : singles_) unit->stop();
  for (auto& group : groups_) group->stop();
  singles_.clear();
  groups_.clear();
  stopped_.clear();
}

}  // namespace veltra::tests
