#pragma once
// A CSV plan (import --csv, the fleet window's Apply): a "host" column and
// one column per setting, one row per unit, each row's non-empty cells the
// changes for its unit.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fleet/input_file.h"
#include "fleet/value_input.h"
#include "link/core/bytes.h"

namespace veltra::fleet {

struct CsvPlan {
  std::vector<std::string> hosts;                // in the plan's order
  std::map<std::string, Changes> changes;        // by host as written
};

// The plan in the file, read within its bound and checked whole: every row's
// host and values, no unit planned twice (by the address its host reaches),
// no MAC, STATIC_IP or HOSTNAME planned for two rows.
Result<CsvPlan, ValueRefusal> plan_from_csv(const InputPath& file);

// The IPv4 address each host reaches (nothing where it has none), as
// resolve_hosts finds them.
using HostAddresses = std::function<std::vector<std::optional<link::Ipv4>>(const std::vector<std::string>&)>;

// The same for a plan's bytes already read, its refusals naming path; the
// hosts' addresses come from addresses (the file reader looks names up).
Result<CsvPlan, ValueRefusal> plan_from_csv_text(std::string_view text, const std::string& path,
                                                 const HostAddresses& addresses);

}  // namespace veltra::fleet
