/*
 * Builds a fleet::SweepPlan from parsed options, then runs and reports the sweep, for discover and
 * inventory. sweep_plan_from fills the plan in a fixed order: the wait, then ranges with their
 * rate and rounds, then named units, and last the broadcasts, which look at what was planned
 * before deciding whether to add adapter broadcasts. Each helper says on the console why an option
 * cannot be followed and returns its exit code, or nullopt to go on. run_sweep sweeps from a UDP
 * client of its own, and report_sweep writes round counts and unsent queries to standard error.
 */
#include "cli/discovery_options.h"

#include "cli/fleet.h"
#include "cli/host_arguments.h"
#include "cli/stop.h"
#include "cli/unit_command.h"
#include "fleet/sweep/sweep_targets.h"
#include "link/core/hex.h"
#include "link/net/discovery.h"

namespace veltra::cli {
namespace {

constexpr int kMaxRate = 100000;
constexpr int kMaxRounds = 10;

// The named units: --address, --host and the --hosts list, resolved.
std::optional<int> add_named(const ParsedOptions& parsed, const std::string& command, Console& console,
                             fleet::SweepPlan& plan) {
  for (const auto& text : parsed.all("--address")) {
    const auto a = link::parse_ipv4(text);
    if (!a) return usage_error(console, "--address: not a dotted IPv4 address (no leading zeros): " + text, command);
    plan.named.push_back(fleet::host_order(*a));
  }
  // Every --host is checked before any name is resolved, so one bad name refuses the run with
  // nothing added.
  for (const auto& name : parsed.all("--host"))
    if (auto checked = check_host(name); !checked) return usage_error(console, checked.error(), command);
  std::vector<std::string> names = parsed.all("--host");
  if (parsed.has("--hosts")) {
    // A --hosts list that cannot be read counts as a bad input file, not as a usage error.
    auto listed = collect_hosts({}, parsed, console);
    if (!listed) {
      console.err(listed.error());
      return kExitBadFile;
    }
    // A sweep reports whichever unit answers, so a MAC only says where to ask.
    if (auto refused = place_named_by_mac(*listed, console)) return refused;
    for (const auto& t : *listed) names.push_back(t.host);
  }
  // All names, the --host ones first and then the list, are resolved together; a failure here ends
  // with kExitFailed.
  if (auto added = fleet::add_named_units(plan, names); !added) {
    console.err(added.error());
    return kExitFailed;
  }
  return std::nullopt;
}

std::optional<int> add_ranges(const ParsedOptions& parsed, const std::string& command, Console& console,
                              fleet::SweepPlan& plan) {
  for (const auto& text : parsed.all("--range")) {
    auto ranges = fleet::parse_ranges(text, parsed.has("--force"));
    if (!ranges) {
      // The --force hint is added only for the error about a range larger than a /16, recognised
      // by its text.
      const bool too_large = ranges.error().find("more than a /16") != std::string::npos;
      return usage_error(console, "--range " + ranges.error() + (too_large ? "; add --force to sweep it" : ""),
                         command);
    }
    if (ranges->empty()) return usage_error(console, "--range: no range given", command);
    plan.ranges.insert(plan.ranges.end(), ranges->begin(), ranges->end());
  }
  if (parsed.has("--rate")) {
    const auto rate = parse_int(parsed.value("--rate"), 1, kMaxRate);
    if (!rate)
      return usage_error(console, "--rate: expected 1 to " + std::to_string(kMaxRate) + " queries a second", command);
    plan.rate = *rate;
  }
  if (parsed.has("--rounds")) {
    const auto rounds = parse_int(parsed.value("--rounds"), 1, kMaxRounds);
    if (!rounds) return usage_error(console, "--rounds: expected 1 to " + std::to_string(kMaxRounds), command);
    plan.rounds = *rounds;
  }
  return std::nullopt;
}

std::optional<int> add_broadcasts(const ParsedOptions& parsed, const std::string& command, Console& console,
                                  fleet::SweepPlan& plan) {
  const auto targets = net::broadcast_targets(QStringLiteral("all"));
  if (parsed.has("--broadcast")) {
    const auto a = link::parse_ipv4(parsed.value("--broadcast"));
    if (!a) return usage_error(console, "--broadcast: not a dotted IPv4 address (no leading zeros)", command);
    plan.broadcasts.emplace_back(QString::fromStdString(link::format_ipv4(*a)));
    // The given broadcast is matched against the adapters' own broadcasts, and each match records
    // that adapter's address and prefix length as a network.
    for (const auto& t : targets)
      if (t.broadcast == plan.broadcasts.back())
        plan.broadcast_networks.emplace_back(t.local.toIPv4Address(), t.prefix_length);
  }
  const bool nothing_named = plan.named.empty() && plan.ranges.empty() && plan.broadcasts.empty();
  // Adapter broadcasts come in only when nothing else was planned or --interface asks for them: a
  // plain discover broadcasts on every adapter, while a lone --broadcast reaches only that
  // address.
  if (!nothing_named && !parsed.has("--interface")) return std::nullopt;
  const QString which = QString::fromStdString(parsed.value("--interface", "all"));
  if (auto added = fleet::add_adapter_broadcasts(plan, which); !added) {
    console.err(added.error());
    return kExitFailed;
  }
  return std::nullopt;
}

}  // namespace

std::optional<int> sweep_plan_from(const ParsedOptions& parsed, const std::string& command, Console& console,
                                   fleet::SweepPlan& plan) {
  const auto timeout = parse_int(parsed.value("--timeout", "1000"), 1, 600000);
  if (!timeout) return usage_error(console, "--timeout: expected milliseconds", command);
  plan.wait_ms = *timeout;
  if (auto code = add_ranges(parsed, command, console, plan)) return code;
  if (auto code = add_named(parsed, command, console, plan)) return code;
  // add_broadcasts must run last, since it adds adapter broadcasts only when the earlier steps
  // planned nothing.
  return add_broadcasts(parsed, command, console, plan);
}

std::optional<int> run_sweep(const fleet::SweepPlan& plan, Console& console, fleet::SweepReport& report) {
  net::UdpClient client;
  // Broadcast sending is enabled only when the plan holds broadcast addresses, those taken from
  // the adapters included.
  client.set_broadcast_enabled(!plan.broadcasts.empty());
  const ExchangesRunning exchanges;
  try {
    // The sweep goes on only while no stop is requested, so Ctrl-C cuts it short.
    report = fleet::sweep(client, plan, [] { return !stop_requested(); });
  } catch (const std::exception& e) {
    console.err(e.what());
    return kExitFailed;
  }
  return std::nullopt;
}

void report_sweep(const fleet::SweepPlan& plan, const fleet::SweepReport& report, Console& console) {
  // The round line appears only with ranges or more than one round; queries {254, 254} print "2
  // rounds of queries (254, 254 sent)".
  if (!plan.ranges.empty() || plan.rounds > 1) {
    std::string rounds;
    for (std::uint64_t q : report.queries) rounds += (rounds.empty() ? "" : ", ") + std::to_string(q);
    console.err(std::to_string(report.queries.size()) + (report.queries.size() == 1 ? " round" : " rounds") +
                " of queries (" + rounds + " sent)");
  }
  if (report.unsent > 0)
    console.err(std::to_string(report.unsent) + (report.unsent == 1 ? " query" : " queries") +
                " could not be sent: " + report.unsent_reason);
}

}  // namespace veltra::cli
