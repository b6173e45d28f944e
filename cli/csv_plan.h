#pragma once
// A CSV plan for import: a "host" column and one column per setting, one row
// per unit, each row's non-empty cells the changes for its unit.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/setting_values.h"

namespace veltra::cli {

// hosts in the plan's order; plan maps each host as written to its changes.
std::optional<Refusal> plan_from_csv(const std::string& path, std::vector<std::string>& hosts,
                                     std::map<std::string, Changes>& plan);

}  // namespace veltra::cli
