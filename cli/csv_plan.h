#pragma once
// A CSV plan for import: a "host" column and one column per setting, one row
// per unit, each row's non-empty cells the changes for its unit.
#include <map>
#include <string>
#include <vector>

#include "cli/setting_values.h"

namespace veltra::cli {

struct CsvPlan {
  std::vector<std::string> hosts;                // in the plan's order
  std::map<std::string, Changes> changes;        // by host as written
};

Result<CsvPlan, ValueRefusal> plan_from_csv(const std::string& path);

}  // namespace veltra::cli
