#pragma once
// A CSV plan (import --csv, the fleet window's Apply): a "host" column and
// one column per setting, one row per unit, each row's non-empty cells the
// changes for its unit. A row's MAC names the unit meant at its host: it is
// confirmed there before anything is written, so a plan never gives one
// unit's identity to another that took its address.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fleet/input/input_file.h"
#include "fleet/input/value_input.h"
#include "fleet/unit/unit_target.h"
#include "link/core/bytes.h"

namespace veltra::fleet {

struct CsvPlan {
  std::vector<std::string> hosts;          // in the plan's order
  std::map<std::string, Changes> changes;  // by host as written
  std::vector<UnitTarget> targets;         // the hosts with the MAC of their rows, if any
};

// The plan in the file, read within its bound and checked whole: every row's
// host and values, no unit planned twice (by the address its host reaches),
// no MAC, STATIC_IP or HOSTNAME planned for two rows.
Result<CsvPlan, ValueRefusal> plan_from_csv(const InputPath& file);

// The IPv4 address each host reaches (nothing where it has none).
using HostAddresses = std::function<std::vector<std::optional<link::Ipv4>>(const std::vector<std::string>&)>;
// As a run finds them: written addresses as they are, names looked up.
std::vector<std::optional<link::Ipv4>> look_up_hosts(const std::vector<std::string>& hosts);

// The same for a plan already read (standard input), called path in the
// refusals; the hosts' addresses come from addresses.
Result<CsvPlan, ValueRefusal> plan_from_text(const std::string& text, const std::string& path,
                                             const HostAddresses& addresses = look_up_hosts);

}  // namespace veltra::fleet
