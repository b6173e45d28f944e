/*
 * Gathers the units a unit command serves: those named on the command line, then the list of each
 * --hosts file read in turn. The first file that cannot be read or parsed ends the whole
 * collection.
 */
#include "cli/host_arguments.h"

#include "cli/input_file.h"

namespace veltra::cli {

Result<std::vector<fleet::UnitTarget>> collect_hosts(const std::vector<fleet::UnitTarget>& named,
                                                     const ParsedOptions& parsed, Console& console) {
  std::vector<fleet::UnitTarget> hosts = named;
  for (const std::string& file : parsed.all("--hosts")) {
    const auto text = read_named_input(file, kHostList, console.in());
    if (!text) return fail(text.error());
    auto listed = fleet::host_list_targets(*text, input_name(file));
    if (!listed) return fail(listed.error());
    hosts.insert(hosts.end(), listed->begin(), listed->end());
  }
  // An empty result is refused before duplicates are removed, so no command runs on zero units.
  if (hosts.empty()) return fail("no host given");
  // One unit, one exchange: a host named twice is served once.
  return fleet::unique_targets(hosts);
}

}  // namespace veltra::cli
