#pragma once
// What a lossy link does to each datagram, decided from a seed so that a
// failing run can be played again exactly. No sockets here.
#include <cstdint>
#include <random>
#include <string>

#include "base/result.h"

namespace veltra::relay {

// Faults for one direction of the link. Rates are shares between 0 and 1.
struct LinkFaults {
  double drop = 0.0;       // the datagram is lost
  double duplicate = 0.0;  // a second copy follows the first
  double reorder = 0.0;    // the datagram is held back and sent after the next one
  double delay = 0.0;      // the datagram waits delay_min_ms..delay_max_ms
  int delay_min_ms = 0;
  int delay_max_ms = 0;
  int duplicate_gap_ms = 1;  // how long after the first the second copy goes
  int hold_max_ms = 150;     // a held datagram goes anyway when nothing follows it
};

enum class Direction { ToUnit, FromUnit };

struct RelayFaults {
  LinkFaults to_unit;
  LinkFaults from_unit;
  std::uint32_t seed = 1;
  LinkFaults& of(Direction d) { return d == Direction::ToUnit ? to_unit : from_unit; }
};

// What happens to one datagram.
struct Fate {
  bool dropped = false;
  bool duplicated = false;
  bool held = false;  // reordered: goes after the next datagram of its direction
  int delay_ms = 0;
};

class FateDecider {
 public:
  explicit FateDecider(const RelayFaults& faults) : faults_(faults), rng_(faults.seed) {}
  Fate decide(Direction direction);

 private:
  bool chance(double rate);

  RelayFaults faults_;
  std::mt19937 rng_;
};

// Reads "--drop 0.05"-style options into faults; refused with a text naming
// the option. Options without a direction apply to both directions.
Result<void> parse_fault_option(const std::string& name, const std::string& value, RelayFaults& faults);
std::string fault_options_help();

}  // namespace veltra::relay
