#pragma once
// A range of IPv4 addresses to sweep: CIDR "10.1.0.0/22" or the inclusive
// "10.1.0.1-10.1.3.254". Only addresses a unit can hold are asked: a CIDR
// range leaves out its network and broadcast addresses (but for /31 and /32,
// which have none), and no range asks multicast, reserved (224.0.0.0 and up)
// or "this network" (0.x.x.x) addresses.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "fleet/unit/unit_addresses.h"
#include "link/core/bytes.h"

namespace veltra::fleet {

struct AddressRange {
  std::uint32_t first = 0;  // host order, inclusive
  std::uint32_t last = 0;
  int prefix = -1;   // CIDR prefix length; -1 for a from-to range
  std::string text;  // as written

  // Whether this address of the range is asked.
  bool asks(std::uint32_t address) const;
  // How many addresses of the range are asked.
  std::uint64_t asked_count() const;
  bool contains(std::uint32_t address) const { return address >= first && address <= last; }
};

// The range a text names, or why it names none (not a range, an end before
// its start, nothing left to ask).
Result<AddressRange> parse_range(const std::string& text);

// Ranges larger than a /16 take a long while and may be typing mistakes:
// they are asked only when forced.
inline constexpr std::uint64_t kLargestUnforcedRange = 65536;

// Ranges written in one text, split by commas, semicolons or blanks, as
// veltra's --range and the fleet window's Ranges field take them; the reason
// for the first that names none. Unless forced, one larger than a /16 is
// refused with "TEXT: N addresses, more than a /16" (each face adds how to go
// on). Nothing: the text names no range.
Result<std::vector<AddressRange>> parse_ranges(const std::string& text, bool forced);

// Whether an earlier range of the list asks this address too: a sweep asks
// each address once, however the ranges overlap.
bool asked_before(const std::vector<AddressRange>& ranges, std::size_t index, std::uint32_t address);

// The next asked address after `after` (the first one without it), or
// nothing at the end:
//   for (auto a = next_asked(range); a; a = next_asked(range, *a)) ...
std::optional<std::uint32_t> next_asked(const AddressRange& range, std::optional<std::uint32_t> after = {});

}  // namespace veltra::fleet
