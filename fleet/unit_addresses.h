#pragma once
// The unit each host of a run reaches, looked up before the run starts where
// one thread serves every unit: a lookup there would hold up every unit.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "link/core/bytes.h"

namespace veltra::fleet {

// The IPv4 address of each host (nothing where it has none), with at most
// `parallel` name lookups at a time; written addresses need no lookup.
std::vector<std::optional<link::Ipv4>> resolve_hosts(const std::vector<std::string>& hosts, std::size_t parallel);

}  // namespace veltra::fleet
