/*
 * Fills a SweepPlan from the caller's choices: each name is resolved to an IPv4 address and
 * appended to the named list in host order, and each chosen adapter adds its directed broadcast
 * together with the network it reaches.
 */
#include "fleet/sweep/sweep_targets.h"

#include "fleet/sweep/address_range.h"
#include "fleet/unit/unit_addresses.h"
#include "link/net/discovery.h"
#include "link/net/host_lookup.h"

namespace veltra::fleet {

Result<void> add_named_units(SweepPlan& plan, const std::vector<std::string>& names) {
  for (const auto& name : names) {
    const auto a = net::resolve_ipv4(QString::fromStdString(name));
    // Stops at the first name that fails, but addresses already added for earlier names stay in
    // the plan.
    if (!a) return fail(name + ": " + unresolved_reason(name));
    plan.named.push_back(host_order(*a));
  }
  return {};
}

Result<void> add_adapter_broadcasts(SweepPlan& plan, const QString& which) {
  const auto chosen = net::broadcast_targets(which);
  if (chosen.empty()) {
    return fail(which == QLatin1String("all")
                    ? std::string("no adapter is up that can broadcast")
                    : "no adapter named " + which.toStdString() + " is up with an IPv4 broadcast");
  }
  for (const auto& t : chosen) {
    plan.broadcasts.push_back(t.broadcast);
    plan.broadcast_networks.emplace_back(t.local.toIPv4Address(), t.prefix_length);
  }
  return {};
}

}  // namespace veltra::fleet
