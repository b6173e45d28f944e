#pragma once
// The units a unit command serves: named on its command line and listed in
// the files of --hosts, each by its host, its host and MAC, or its MAC alone.
#include <string>
#include <vector>

#include "base/result.h"
#include "cli/console.h"
#include "cli/options.h"
#include "fleet/input/host_list.h"

namespace veltra::cli {

using fleet::check_host;

// The units named on the command line followed by those of --hosts, each
// host passed through check_host, each unit once.
Result<std::vector<fleet::UnitTarget>> collect_hosts(const std::vector<fleet::UnitTarget>& named,
                                                     const ParsedOptions& parsed, Console& console);

}  // namespace veltra::cli
