#pragma once
// A CSV plan (import --csv, the fleet window's Apply): a "host" column and one column per setting, one row
// per unit, each row's non-empty cells the changes for its unit.
#include <map>
#include <string>
#include <vector>

#include "fleet/value_input.h"

namespace veltra::fleet {

struct CsvPlan {
  std::vector<std::string> hosts;                // in the plan's order
  std::map<std::string, Changes> changes;        // by host as written
};

Result<CsvPlan, Refusal> plan_from_csv(const std::string& path);

}  // namespace veltra::fleet
