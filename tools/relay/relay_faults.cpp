#include "tools/relay/relay_faults.h"

#include <stdexcept>
#include <vector>

namespace veltra::relay {

bool FateDecider::chance(double rate) {
  if (rate <= 0.0) return false;
  // Drawn even for a rate of 1, so that one seed gives one sequence of fates
  // whatever the rates are.
  return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < rate;
}

Fate FateDecider::decide(Direction direction) {
  const LinkFaults& f = faults_.of(direction);
  Fate fate;
  if (chance(f.drop)) {
    fate.dropped = true;
    return fate;
  }
  fate.duplicated = chance(f.duplicate);
  fate.held = chance(f.reorder);
  if (chance(f.delay) && f.delay_max_ms > 0) {
    const int lo = std::max(0, f.delay_min_ms);
    const int hi = std::max(lo, f.delay_max_ms);
    fate.delay_ms = std::uniform_int_distribution<int>(lo, hi)(rng_);
  }
  return fate;
}

namespace {

double rate_of(const std::string& value) {
  std::size_t used = 0;
  const double v = std::stod(value, &used);
  if (used != value.size() || v < 0.0 || v > 1.0) throw std::invalid_argument("rate");
  return v;
}

int ms_of(const std::string& value) {
  std::size_t used = 0;
  const int v = std::stoi(value, &used);
  if (used != value.size() || v < 0 || v > 60000) throw std::invalid_argument("ms");
  return v;
}

}  // namespace

Result<void> parse_fault_option(const std::string& name, const std::string& value, RelayFaults& faults) {
  std::vector<LinkFaults*> links{&faults.to_unit, &faults.from_unit};
  std::string base = name;
  for (const auto& [suffix, only] : {std::pair{std::string("-to-unit"), &faults.to_unit},
                                     std::pair{std::string("-from-unit"), &faults.from_unit}}) {
    if (base.size() > suffix.size() && base.compare(base.size() - suffix.size(), suffix.size(), suffix) == 0) {
      base.resize(base.size() - suffix.size());
      links = {only};
    }
  }
  try {
    if (base == "--seed") {
      faults.seed = static_cast<std::uint32_t>(std::stoul(value));
      return {};
    }
    for (LinkFaults* l : links) {
      if (base == "--drop") l->drop = rate_of(value);
      else if (base == "--duplicate") l->duplicate = rate_of(value);
      else if (base == "--reorder") l->reorder = rate_of(value);
      else if (base == "--delay") l->delay = rate_of(value);
      else if (base == "--delay-ms") {
        const auto dash = value.find('-');
        l->delay_min_ms = ms_of(dash == std::string::npos ? value : value.substr(0, dash));
        l->delay_max_ms = ms_of(dash == std::string::npos ? value : value.substr(dash + 1));
        if (l->delay_max_ms < l->delay_min_ms) return fail("--delay-ms: the range runs backwards: " + value);
      } else return fail("unknown option " + name);
    }
  } catch (const std::exception&) {
    return fail(name + ": not a valid value: " + value);
  }
  return {};
}

std::string fault_options_help() {
  return "  --drop RATE          share of datagrams lost (0 to 1)\n"
         "  --duplicate RATE     share of datagrams sent twice\n"
         "  --reorder RATE       share of datagrams held back until the next one has gone\n"
         "  --delay RATE         share of datagrams delayed\n"
         "  --delay-ms MIN-MAX   how long a delayed datagram waits\n"
         "  --seed N             seed of every decision (default 1)\n"
         "Each fault option may end in -to-unit or -from-unit to apply to one direction only.\n";
}

}  // namespace veltra::relay
