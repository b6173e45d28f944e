#pragma once
// Hosts told apart by the unit they reach: "127.0.9.5" and "::ffff:127.0.9.5",
// or a name and the address it resolves to, are one unit, which is never to
// be served twice at once. Addresses as numbers, to count and compare.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/core/bytes.h"

namespace veltra::fleet {

// An address as one number in host order (10.1.0.1 is 0x0A010001), for
// counting through ranges and comparing.
inline std::uint32_t host_order(const link::Ipv4& a) {
  return (std::uint32_t{a[0]} << 24) | (std::uint32_t{a[1]} << 16) | (std::uint32_t{a[2]} << 8) | a[3];
}

// The IPv4 address of each host (nothing where it has none), with at most
// `parallel` name lookups at a time; written addresses need no lookup.
std::vector<std::optional<link::Ipv4>> resolve_hosts(const std::vector<std::string>& hosts, std::size_t parallel);

// For each host, the first host before it that reaches the same unit.
std::vector<std::optional<std::size_t>> earlier_same_unit(const std::vector<std::optional<link::Ipv4>>& addresses);

// Why a host reaches no unit: an IPv6 address, or a name without an IPv4 one.
std::string unresolved_reason(const std::string& host);

}  // namespace veltra::fleet
