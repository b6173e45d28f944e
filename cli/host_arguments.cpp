#include "cli/host_arguments.h"

#include "cli/input_file.h"

namespace veltra::cli {

Result<std::vector<std::string>> collect_hosts(const std::vector<std::string>& named, const ParsedOptions& parsed,
                                               Console& console) {
  std::vector<std::string> hosts = named;
  for (const std::string& file : parsed.all("--hosts")) {
    const auto text = read_named_input(file, kHostList, console.in());
    if (!text) return fail(text.error());
    fleet::read_host_lines(*text, hosts);
  }
  if (hosts.empty()) return fail("no host given");
  for (const auto& h : hosts)
    if (auto checked = check_host(h); !checked) return fail(checked.error());
  // One unit, one exchange: a host named twice is served once.
  return fleet::unique_hosts(hosts);
}

}  // namespace veltra::cli
