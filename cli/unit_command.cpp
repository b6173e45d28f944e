#include "cli/unit_command.h"

#include "cli/command_table.h"
#include "cli/help_text.h"
#include "cli/output_file.h"
#include "cli/stop.h"
#include "fleet/unit_addresses.h"
#include "link/core/hex.h"

namespace veltra::cli {

namespace {

// A unit named twice, in two spellings of its address or by a name and its
// address, is served once, under the first: two exchanges with one unit at
// once would interleave their datagrams.
std::vector<std::string> one_host_per_unit(std::vector<std::string> hosts, int jobs, Console& console) {
  if (hosts.size() < 2) return hosts;
  const auto addresses = fleet::resolve_hosts(hosts, static_cast<std::size_t>(std::max(1, jobs)));
  const auto earlier = fleet::earlier_same_unit(addresses);
  std::vector<std::string> out;
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    if (!earlier[i]) {
      out.push_back(hosts[i]);
      continue;
    }
    console.err(hosts[i] + " names the same unit as " + hosts[*earlier[i]] + " (" + link::format_ipv4(*addresses[i]) +
                "): served once");
  }
  return out;
}

}  // namespace

int usage_error(Console& console, const std::string& text, const std::string& command) {
  console.err(text);
  console.err("see 'veltra " + command + " --help'");
  return kExitUsage;
}

std::optional<int> prepare_plain_command(const std::string& command, const Args& args, Console& console,
                                         ParsedOptions& out) {
  const CommandEntry& entry = command_entry(command);
  auto parsed = parse_options(args, option_specs(entry));
  if (!parsed) return usage_error(console, parsed.error(), command);
  out = std::move(*parsed);
  if (out.has("--help")) {
    console.out(command_help(entry));
    return kExitOk;
  }
  if (!out.positional.empty()) return usage_error(console, "unexpected " + out.positional.front(), command);
  return std::nullopt;
}

std::optional<int> prepare_unit_command(const std::string& command, const Args& args, Console& console,
                                        UnitCommand& out,
                                        const std::function<std::optional<std::string>(std::vector<std::string>&)>&
                                            takePositional,
                                        bool hostsRequired) {
  const CommandEntry& entry = command_entry(command);
  auto parsed = parse_options(args, option_specs(entry));
  if (!parsed) return usage_error(console, parsed.error(), command);
  out.parsed = std::move(*parsed);
  if (out.parsed.has("--help")) {
    console.out(command_help(entry));
    return kExitOk;
  }
  auto fleet = fleet_options(out.parsed);
  if (!fleet) return usage_error(console, fleet.error(), command);
  out.fleet = *fleet;
  out.fleet.command = command;
  std::vector<std::string> positional = out.parsed.positional;
  if (takePositional)
    if (auto error = takePositional(positional)) return usage_error(console, *error, command);
  if (!hostsRequired && positional.empty() && !out.parsed.has("--hosts")) return std::nullopt;
  for (const auto& host : positional)
    if (auto checked = check_host(host); !checked) return usage_error(console, checked.error(), command);
  auto hosts = collect_hosts(positional, out.parsed, console);
  if (!hosts) {
    const bool usage = positional.empty() && !out.parsed.has("--hosts");
    if (usage) return usage_error(console, hosts.error(), command);
    console.err(hosts.error());
    return kExitBadFile;
  }
  out.hosts = one_host_per_unit(std::move(*hosts), out.fleet.jobs, console);
  // Before any unit is touched: a run must not end unable to say which units to run again.
  // A stream, a FIFO or a device is written in place (see output_file.h); a
  // file to be replaced needs a folder that takes it.
  const auto replaced = [](const std::string& path) {
    const OutputKind kind = output_kind(path);
    return kind == OutputKind::Replaced || kind == OutputKind::Directory;
  };
  if (!out.fleet.failedHosts.empty() && replaced(out.fleet.failedHosts))
    if (auto writable = fleet::check_host_list_writable(out.fleet.failedHosts); !writable) {
      console.err(writable.error() + "; no unit was touched");
      return kExitBadFile;
    }
  return std::nullopt;
}

}  // namespace veltra::cli
