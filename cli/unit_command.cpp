#include "cli/unit_command.h"

#include "cli/command_table.h"
#include "cli/help_text.h"
#include "cli/host_arguments.h"
#include "cli/output_file.h"
#include "cli/stop.h"
#include "fleet/input/host_list.h"
#include "fleet/inventory/inventory_store.h"
#include "fleet/inventory/mac_names.h"
#include "fleet/run/writable_path.h"
#include "fleet/unit/unit_addresses.h"
#include "link/core/hex.h"

namespace veltra::cli {

namespace {

// A unit named twice, in two spellings of its address or by a name and its
// address, is served once, under the first: two exchanges with one unit at
// once would interleave their datagrams.
std::vector<fleet::UnitTarget> one_host_per_unit(std::vector<fleet::UnitTarget> targets, int jobs, Console& console) {
  if (targets.size() < 2) return targets;
  const auto addresses =
      fleet::resolve_hosts(fleet::target_hosts(targets), static_cast<std::size_t>(std::max(1, jobs)));
  const auto earlier = fleet::earlier_same_unit(addresses);
  std::vector<fleet::UnitTarget> out;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    if (!earlier[i]) {
      out.push_back(targets[i]);
      continue;
    }
    console.err(fleet::target_text(targets[i]) + " names the same unit as " + fleet::target_text(targets[*earlier[i]]) +
                " (" + link::format_ipv4(*addresses[i]) + "): served once");
  }
  return out;
}

// --failed-hosts of a run that sent nothing: all its hosts, since none was
// served, so a script that runs the file again never acts on an earlier
// run's units. The comment says why.
int failed_hosts_of_unsent_run(const UnitCommand& cmd, int code, const std::string& why, Console& console) {
  if (!cmd.parsed.has("--failed-hosts") || cmd.parsed.value("--failed-hosts").empty()) return code;
  const std::size_t n = cmd.targets.size();
  const std::string served = n == 0   ? "no host is listed"
                             : n == 1 ? "its unit was not served"
                                      : "none of its " + std::to_string(n) + " units was served";
  const std::string comment = "veltra " + cmd.name + ": " + why + "; " + served;
  if (auto written =
          write_output(cmd.parsed.value("--failed-hosts"), fleet::host_list_text(comment, cmd.targets), console);
      !written) {
    console.err(written.error());
    return kExitBadFile;
  }
  return code;
}

}  // namespace

std::optional<int> place_named_by_mac(std::vector<fleet::UnitTarget>& targets, Console& console) {
  if (!fleet::names_by_mac_alone(targets)) return std::nullopt;
  const auto last = fleet::load_inventory(fleet::default_inventory_path(), false);
  if (!last.problem.isEmpty()) {
    console.err("the remembered inventory cannot be read (" + last.problem.toStdString() +
                "), so no unit can be found by its MAC alone; nothing sent");
    return kExitRefused;
  }
  auto placed = fleet::place_by_mac(std::move(targets),
                                    last.inventory ? last.inventory->units : std::vector<fleet::InventoryUnit>{});
  if (!placed) {
    console.err(placed.error() + "; nothing sent");
    return kExitRefused;
  }
  targets = std::move(*placed);
  return std::nullopt;
}

int usage_error(Console& console, const std::string& text, const std::string& command) {
  console.err(text);
  console.err("see 'veltra " + command + " --help'");
  return kExitUsage;
}

int refuse_run(const UnitCommand& cmd, int code, const std::string& text, Console& console) {
  if (code == kExitUsage) {
    usage_error(console, text, cmd.name);
  } else {
    console.err(text);
  }
  return failed_hosts_of_unsent_run(cmd, code, "refused: " + text, console);
}

int stopped_before_run(const UnitCommand& cmd, const std::string& text, Console& console) {
  console.err(text);
  return failed_hosts_of_unsent_run(cmd, stop_exit_code(), text, console);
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
                                        UnitCommand& out, const TakePositional& take_positional, bool hosts_required) {
  const CommandEntry& entry = command_entry(command);
  out.name = command;
  auto parsed = parse_options(args, option_specs(entry));
  if (!parsed) return usage_error(console, parsed.error(), command);
  out.parsed = std::move(*parsed);
  if (out.parsed.has("--help")) {
    console.out(command_help(entry));
    return kExitOk;
  }
  // From here on the command line names its --failed-hosts file, which
  // every way out describes.
  auto fleet = fleet_options(out.parsed);
  if (!fleet) return refuse_run(out, kExitUsage, fleet.error(), console);
  out.fleet = *fleet;
  out.fleet.command = command;
  std::vector<std::string> positional = out.parsed.positional;
  if (take_positional)
    if (auto taken = take_positional(positional); !taken) return refuse_run(out, kExitUsage, taken.error(), console);
  if (!hosts_required && positional.empty() && !out.parsed.has("--hosts")) return std::nullopt;
  const std::vector<fleet::UnitTarget> named = fleet::targets_from_words(positional);
  if (auto checked = fleet::check_hosts(named); !checked) return refuse_run(out, kExitUsage, checked.error(), console);
  auto hosts = collect_hosts(named, out.parsed, console);
  // Ctrl-C while a host list came from standard input ended its read: what
  // was read by then is no list of the operator's.
  if (stopped_by_signal()) return stopped_before_run(out, "stopped while reading the hosts; nothing sent", console);
  if (!hosts) {
    const bool usage = positional.empty() && !out.parsed.has("--hosts");
    return refuse_run(out, usage ? kExitUsage : kExitBadFile, hosts.error(), console);
  }
  out.targets = *hosts;  // what --failed-hosts lists should the run end here
  if (auto refused = place_named_by_mac(*hosts, console))
    return failed_hosts_of_unsent_run(out, *refused, "refused: a unit named by its MAC alone was not found", console);
  out.targets = one_host_per_unit(std::move(*hosts), out.fleet.jobs, console);
  // Before any unit is touched: a run must not end unable to say which units to run again.
  // A stream, a FIFO or a device is written in place (see output_file.h); a
  // file to be replaced needs a folder that takes it.
  const auto replaced = [](const std::string& path) {
    const OutputKind kind = output_kind(path);
    return kind == OutputKind::Replaced || kind == OutputKind::Directory;
  };
  if (!out.fleet.failed_hosts.empty() && replaced(out.fleet.failed_hosts))
    if (auto writable = fleet::check_writable(out.fleet.failed_hosts, "the host list"); !writable) {
      console.err(writable.error() + "; no unit was touched");
      return kExitBadFile;
    }
  return std::nullopt;
}

}  // namespace veltra::cli
