#include "fleet/sweep/address_range.h"

#include <algorithm>
#include <charconv>

#include "link/core/hex.h"

namespace veltra::fleet {
namespace {

constexpr std::uint32_t kFirstMulticast = 0xE0000000u;  // 224.0.0.0: multicast, then reserved
constexpr std::uint32_t kFirstUsable = 0x01000000u;     // 1.0.0.0: 0.x.x.x is "this network"

Result<std::uint32_t> address(const std::string& text, const std::string& whole) {
  const auto a = link::parse_ipv4(text);
  if (!a) return fail(whole + ": " + text + " is not a dotted IPv4 address (four numbers 0 to 255, no leading zeros)");
  return host_order(*a);
}

// The count of asked addresses in [from, to], unicast rule only.
std::uint64_t unicast_between(std::uint32_t from, std::uint32_t to) {
  const std::uint32_t low = std::max(from, kFirstUsable);
  if (to < low || low >= kFirstMulticast) return 0;
  const std::uint32_t high = std::min(to, kFirstMulticast - 1);
  return std::uint64_t{high} - low + 1;
}

}  // namespace

bool AddressRange::asks(std::uint32_t a) const {
  if (!contains(a) || a < kFirstUsable || a >= kFirstMulticast) return false;
  // /31 and /32 have no network or broadcast address, so every address in them is asked; a from-to
  // range (prefix -1) keeps its ends too.
  if (prefix >= 0 && prefix <= 30 && (a == first || a == last)) return false;
  return true;
}

std::uint64_t AddressRange::asked_count() const {
  std::uint64_t n = unicast_between(first, last);
  if (prefix >= 0 && prefix <= 30) {
    if (first >= kFirstUsable && first < kFirstMulticast) --n;
    if (last >= kFirstUsable && last < kFirstMulticast) --n;
  }
  return n;
}

std::optional<std::uint32_t> next_asked(const AddressRange& range, std::optional<std::uint32_t> after) {
  std::uint64_t candidate = after ? std::uint64_t{*after} + 1 : range.first;
  if (candidate < kFirstUsable) candidate = kFirstUsable;
  for (; candidate <= range.last && candidate < kFirstMulticast; ++candidate)
    if (range.asks(static_cast<std::uint32_t>(candidate))) return static_cast<std::uint32_t>(candidate);
  return std::nullopt;
}

Result<AddressRange> parse_range(const std::string& text) {
  AddressRange r;
  r.text = text;
  if (const auto slash = text.find('/'); slash != std::string::npos) {
    const auto base = address(text.substr(0, slash), text);
    if (!base) return fail(base.error());
    const std::string digits = text.substr(slash + 1);
    int prefix = -1;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), prefix);
    if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size() || prefix < 0 || prefix > 32 ||
        (digits.size() > 1 && digits[0] == '0'))
      return fail(text + ": the prefix length after / must be 0 to 32");
    const std::uint32_t mask = prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - prefix);
    r.prefix = prefix;
    r.first = *base & mask;
    r.last = r.first | ~mask;
  } else if (const auto dash = text.find('-'); dash != std::string::npos) {
    const auto from = address(text.substr(0, dash), text);
    if (!from) return fail(from.error());
    const auto to = address(text.substr(dash + 1), text);
    if (!to) return fail(to.error());
    if (*to < *from) return fail(text + ": empty, its last address comes before its first");
    r.first = *from;
    r.last = *to;
  } else {
    return fail(text + ": not a range (write 10.1.0.0/22 or 10.1.0.1-10.1.3.254)");
  }
  if (r.asked_count() == 0)
    return fail(text + ": empty, it holds no address a unit can have (network, broadcast, multicast or reserved only)");
  return r;
}

Result<std::vector<AddressRange>> parse_ranges(const std::string& text, bool forced) {
  std::vector<AddressRange> out;
  std::string part;
  const auto take = [&]() -> Result<void> {
    if (part.empty()) return {};
    auto range = parse_range(part);
    if (!range) return fail(range.error());
    // The limit counts asked addresses, so a /16 (65534 asked) passes unforced while any /15 does
    // not.
    if (!forced && range->asked_count() > kLargestUnforcedRange)
      return fail(part + ": " + std::to_string(range->asked_count()) + " addresses, more than a /16");
    out.push_back(*range);
    part.clear();
    return {};
  };
  for (const char c : text) {
    // Separators may repeat: take ignores an empty part, so "a, b" gives two ranges.
    if (c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (auto taken = take(); !taken) return fail(taken.error());
      continue;
    }
    part += c;
  }
  // The last part has no separator after it; a blank text yields an empty list.
  if (auto taken = take(); !taken) return fail(taken.error());
  return out;
}

bool asked_before(const std::vector<AddressRange>& ranges, std::size_t index, std::uint32_t address) {
  for (std::size_t j = 0; j < index && j < ranges.size(); ++j)
    if (ranges[j].asks(address)) return true;
  return false;
}

}  // namespace veltra::fleet
