/*
 * Turns hosts into IPv4 addresses and pairs hosts that reach one unit. Written addresses are
 * resolved on the calling thread and names on worker threads that share one atomic counter; equal
 * addresses are then matched to their first occurrence.
 */
#include "fleet/unit/unit_addresses.h"

#include <QHostAddress>
#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

#include "link/net/host_lookup.h"

namespace veltra::fleet {
namespace {

// A host is a written address when Qt parses it, trimmed, as IPv4 or IPv6; anything else is a name
// to look up.
bool written_address(const std::string& host) { return !QHostAddress(QString::fromStdString(host).trimmed()).isNull(); }

}  // namespace

std::vector<std::optional<link::Ipv4>> resolve_hosts(const std::vector<std::string>& hosts, std::size_t parallel) {
  std::vector<std::optional<link::Ipv4>> out(hosts.size());
  std::vector<std::size_t> names;
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    if (written_address(hosts[i])) {
      out[i] = net::resolve_ipv4(QString::fromStdString(hosts[i]));
    } else {
      names.push_back(i);
    }
  }
  std::atomic<std::size_t> next{0};
  auto lookups = [&] {
    // Each thread claims the next name index from the counter, so every name is looked up once and
    // each thread writes only its own slots of out.
    for (std::size_t n = 0; (n = next++) < names.size();)
      out[names[n]] = net::resolve_ipv4(QString::fromStdString(hosts[names[n]]));
  };
  std::vector<std::thread> threads;
  // At least one thread and never more than there are names, so with no names no thread starts.
  for (std::size_t t = 0; t < std::min(std::max<std::size_t>(parallel, 1), names.size()); ++t)
    threads.emplace_back(lookups);
  for (auto& t : threads) t.join();
  return out;
}

std::vector<std::optional<std::size_t>> earlier_same_unit(const std::vector<std::optional<link::Ipv4>>& addresses) {
  std::vector<std::optional<std::size_t>> out(addresses.size());
  // Addresses [A, none, A] give [none, none, 0]; a host without an address never matches another.
  std::map<link::Ipv4, std::size_t> first;
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    if (!addresses[i]) continue;
    const auto [it, added] = first.emplace(*addresses[i], i);
    if (!added) out[i] = it->second;
  }
  return out;
}

std::string unresolved_reason(const std::string& host) {
  if (written_address(host)) return "an IPv6 address; units are reached over IPv4";
  return "cannot resolve the host name";
}

}  // namespace veltra::fleet
