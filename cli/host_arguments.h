#pragma once
// The hosts a unit command serves: named on its command line and listed in
// the files of --hosts.
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/options.h"
#include "fleet/host_list.h"
#include "link/core/result.h"

namespace veltra::cli {

using fleet::check_host;

// The hosts named on the command line followed by those of --hosts, each
// passed through check_host, each once.
Result<std::vector<std::string>> collect_hosts(const std::vector<std::string>& named, const ParsedOptions& parsed,
                                               Console& console);

}  // namespace veltra::cli
