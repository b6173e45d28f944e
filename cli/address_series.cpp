#include "cli/address_series.h"

#include <QHostAddress>
#include <algorithm>

#include "cli/stop.h"
#include "fleet/address_plan.h"
#include "fleet/inventory_store.h"
#include "fleet/read_units.h"
#include "link/core/hex.h"

namespace veltra::cli {
namespace {

using link::Code;

// What the first read said of a unit that cannot go on to the write.
std::optional<UnitResult> unread(const fleet::UnitReading& r) {
  switch (r.verdict.status) {
    case UnitStatus::Ok: return std::nullopt;
    case UnitStatus::Silent: return silent();
    case UnitStatus::Interrupted: return interrupted(r.verdict.reason + "; nothing written");
    case UnitStatus::Failed:
      // A unit that answered in part goes on: the write reads it again and says what is missing.
      if (!r.address.isEmpty() && !r.read.silent) return std::nullopt;
      break;
    case UnitStatus::Skipped: break;
  }
  UnitResult result = failed(r.verdict.reason);
  result.status = r.verdict.status;
  return result;
}

// Units the remembered inventory knows; it is only read here.
std::vector<fleet::InventoryUnit> remembered_units(Console& console) {
  const auto last = fleet::load_inventory(fleet::default_inventory_path(), false);
  if (!last.problem.isEmpty())
    console.err("the remembered inventory cannot be read (" + last.problem.toStdString() +
                "); only the units read now are checked");
  return last.inventory ? last.inventory->units : std::vector<fleet::InventoryUnit>{};
}

}  // namespace

Result<std::optional<std::uint32_t>> series_start(const std::string& assignment) {
  const auto eq = assignment.find('=');
  if (eq == std::string::npos || assignment.empty() || assignment.back() != '+') return std::optional<std::uint32_t>{};
  const auto info = setting_named(assignment.substr(0, eq));
  if (!info || info->code != Code::STATIC_IP)
    return fail("only STATIC_IP takes successive addresses (STATIC_IP=A.B.C.D+), not " + assignment);
  const std::string text = assignment.substr(eq + 1, assignment.size() - eq - 2);
  const auto a = link::parse_ipv4(text);
  if (!a) return fail("STATIC_IP: expected a dotted IPv4 address before the +, not " + text);
  return std::optional<std::uint32_t>(QHostAddress(QString::fromStdString(text)).toIPv4Address());
}

int run_address_series(const UnitCommand& cmd, const Changes& changes, std::uint32_t first,
                       const ApplyOptions& apply, Console& console) {
  fleet::RunOptions options;
  options.jobs = cmd.fleet.jobs;
  options.timeout_ms = cmd.fleet.timeout_ms;
  fleet::RunEvents events;
  events.notice = [&console](const std::string& text) { console.err(text); };
  const auto readings =
      fleet::read_units(cmd.hosts, options, cmd.fleet.attempts, events, [] { return stop_requested(); });
  if (stop_requested()) return stopped_before_run(cmd, "stopped while reading the units; nothing written", console);
  std::vector<fleet::PlannedUnit> units;
  for (std::size_t i = 0; i < cmd.hosts.size(); ++i) units.push_back(fleet::planned_unit(cmd.hosts[i], readings[i], changes));
  const auto refusals = fleet::address_refusals(units, first, remembered_units(console));
  if (!refusals.empty()) {
    for (const auto& r : refusals) console.err(r);
    return refuse_run(cmd, kExitRefused,
                      std::to_string(refusals.size()) + (refusals.size() == 1 ? " address" : " addresses") +
                          " refused; nothing written",
                      console);
  }
  return run_fleet(
      cmd.hosts, cmd.fleet,
      [&](fleet::UnitContext& unit) {
        if (auto early = unread(readings[unit.index()])) return *early;
        Changes mine = changes;
        const std::uint32_t a = *fleet::address_at(first, unit.index());
        mine.push_back({*link::find_setting(Code::STATIC_IP), QHostAddress(a).toString().toStdString()});
        return apply_job(unit, cmd.fleet, mine, apply);
      },
      console);
}

}  // namespace veltra::cli
