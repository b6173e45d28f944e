/*
 * Decides per datagram whether it is dropped, duplicated, held back or delayed, drawing from one
 * mt19937 seeded from the configuration, and reads command-line options into those fault settings.
 * With a fixed seed and fixed traffic, each run draws the same fates in the same order.
 */
#include "tools/relay/relay_faults.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

namespace veltra::relay {

bool FateDecider::chance(double rate) {
  // A rate of zero or less returns false without drawing from the generator.
  if (rate <= 0.0) return false;
  // Drawn even for a rate of 1, so that one seed gives one sequence of fates
  // whatever the rates are.
  return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < rate;
}

// Draws in a fixed order: drop, duplicate, reorder, delay, then the delay length.
Fate FateDecider::decide(Direction direction) {
  const LinkFaults& f = faults_.of(direction);
  Fate fate;
  // A dropped datagram returns here, so none of the other draws are made for it.
  if (chance(f.drop)) {
    fate.dropped = true;
    return fate;
  }
  fate.duplicated = chance(f.duplicate);
  fate.held = chance(f.reorder);
  if (chance(f.delay) && f.delay_max_ms > 0) {
    // Clamps the bounds: minimum -5 and maximum 30 give a draw from 0 to 30, and a maximum below
    // the minimum gives exactly the minimum.
    const int lo = std::max(0, f.delay_min_ms);
    const int hi = std::max(lo, f.delay_max_ms);
    fate.delay_ms = std::uniform_int_distribution<int>(lo, hi)(rng_);
  }
  return fate;
}

namespace {

// Numbers as the C library reads them, to the end of the text; nothing for
// a text that is not one, or one out of the type's range.
std::optional<double> decimal(const std::string& text) {
  const char* start = text.c_str();
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(start, &end);
  // The whole text must be a number, so "0.5x" is refused.
  if (end == start || errno == ERANGE || end != start + text.size()) return std::nullopt;
  return v;
}

std::optional<long> whole(const std::string& text) {
  const char* start = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(start, &end, 10);
  if (end == start || errno == ERANGE || end != start + text.size()) return std::nullopt;
  return v;
}

std::optional<double> rate_of(const std::string& value) {
  const auto v = decimal(value);
  if (!v || *v < 0.0 || *v > 1.0) return std::nullopt;
  return v;
}

std::optional<int> ms_of(const std::string& value) {
  const auto v = whole(value);
  // Delays are limited to 0 through 60000 ms.
  if (!v || *v < 0 || *v > 60000) return std::nullopt;
  return static_cast<int>(*v);
}

// A seed as any unsigned number the C library reads at the start of the text.
std::optional<std::uint32_t> seed_of(const std::string& value) {
  const char* start = value.c_str();
  char* end = nullptr;
  errno = 0;
  const unsigned long v = std::strtoul(start, &end, 10);
  if (end == start || errno == ERANGE) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

}  // namespace

Result<void> parse_fault_option(const std::string& name, const std::string& value, RelayFaults& faults) {
  // Without a direction suffix, the option applies to both links.
  std::vector<std::reference_wrapper<LinkFaults>> links{faults.to_unit, faults.from_unit};
  std::string base = name;
  for (const auto& [suffix, only] : {std::pair{std::string("-to-unit"), std::ref(faults.to_unit)},
                                     std::pair{std::string("-from-unit"), std::ref(faults.from_unit)}}) {
    // "--drop-to-unit" becomes "--drop" applied to the to-unit link only. The size check keeps a
    // name that is just the suffix from being stripped to nothing.
    if (base.size() > suffix.size() && base.compare(base.size() - suffix.size(), suffix.size(), suffix) == 0) {
      base.resize(base.size() - suffix.size());
      links = {only};
    }
  }
  const auto invalid = [&] { return fail(name + ": not a valid value: " + value); };
  // The seed is handled before the links, so it is global even when the name has a direction
  // suffix.
  if (base == "--seed") {
    const auto seed = seed_of(value);
    if (!seed) return invalid();
    faults.seed = *seed;
    return {};
  }
  // The same value is written to each selected link; an unknown name fails on the first link.
  for (LinkFaults& l : links) {
    double* rate = base == "--drop"        ? &l.drop
                   : base == "--duplicate" ? &l.duplicate
                   : base == "--reorder"   ? &l.reorder
                   : base == "--delay"     ? &l.delay
                                           : nullptr;
    if (rate) {
      const auto v = rate_of(value);
      if (!v) return invalid();
      *rate = *v;
    } else if (base == "--delay-ms") {
      // "20-80" gives minimum 20 and maximum 80; "50" without a dash sets both to 50.
      const auto dash = value.find('-');
      const auto low = ms_of(dash == std::string::npos ? value : value.substr(0, dash));
      const auto high = ms_of(dash == std::string::npos ? value : value.substr(dash + 1));
      if (!low || !high) return invalid();
      l.delay_min_ms = *low;
      l.delay_max_ms = *high;
      // A range such as "80-20" is refused.
      if (l.delay_max_ms < l.delay_min_ms) return fail("--delay-ms: the range runs backwards: " + value);
    } else {
      return fail("unknown option " + name);
    }
  }
  return {};
}

// The option lines printed after the relay's own options in the usage text.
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
