/*
 * Turns "STATIC_IP=A.B.C.D+" into a first address, then gives each listed host its own address in
 * list order. series_start only recognises the form and parses the start. run_address_series first
 * has fleet::check_address_series read every unit and check every address. Only when that pass was
 * not stopped and refused nothing does run_fleet write. Each unit's job then reuses its reading
 * from that pass through unread, so a unit that could not be read ends early instead of being
 * written.
 */
#include "cli/address_series.h"

#include <QHostAddress>
#include <algorithm>

#include "cli/stop.h"
#include "fleet/write/address_series.h"
#include "link/core/hex.h"

namespace veltra::cli {
namespace {

using link::Code;

// What the first read said of a unit that cannot go on to the write.
std::optional<UnitResult> unread(const fleet::UnitReading& r) {
  // A unit that read cleanly, or that answered in part, goes on to the write; every other case
  // becomes its result here.
  switch (r.verdict.status) {
    case UnitStatus::Ok: return std::nullopt;
    case UnitStatus::Silent: return silent();
    case UnitStatus::Interrupted: return interrupted(r.verdict.reason + "; nothing written");
    case UnitStatus::Failed:
      // The reading came from another unit than the one asked for, so writing its address would be
      // wrong.
      if (r.other_unit) return failed(r.verdict.reason + "; nothing written");
      // A unit that answered in part goes on: the write reads it again and says what is missing.
      if (!r.address.isEmpty() && !r.read.silent) return std::nullopt;
      break;
    case UnitStatus::Skipped: break;
  }
  // Skipped, and a failure with no usable reply, keep their own status but carry the reading's
  // reason as a failure text.
  UnitResult result = failed(r.verdict.reason);
  result.status = r.verdict.status;
  return result;
}

}  // namespace

Result<std::optional<std::uint32_t>> series_start(const std::string& assignment) {
  const auto eq = assignment.find('=');
  // Without '=' or a trailing '+' this is an ordinary assignment, so the result is an empty
  // optional rather than an error.
  if (eq == std::string::npos || assignment.empty() || assignment.back() != '+') return std::optional<std::uint32_t>{};
  const auto info = setting_named(assignment.substr(0, eq));
  if (!info || info->code != Code::STATIC_IP)
    return fail("only STATIC_IP takes successive addresses (STATIC_IP=A.B.C.D+), not " + assignment);
  const std::string text = assignment.substr(eq + 1, assignment.size() - eq - 2);
  const auto a = link::parse_ipv4(text);
  if (!a) return fail("STATIC_IP: expected a dotted IPv4 address before the +, not " + text);
  // QHostAddress yields the address as a 32-bit number in host order, for example 0x0A000005 for
  // 10.0.0.5.
  return std::optional<std::uint32_t>(QHostAddress(QString::fromStdString(text)).toIPv4Address());
}

int run_address_series(const UnitCommand& cmd, const Changes& changes, std::uint32_t first, const ApplyOptions& apply,
                       Console& console) {
  fleet::RunOptions options;
  options.jobs = cmd.fleet.jobs;
  options.timeout_ms = cmd.fleet.timeout_ms;
  fleet::RunEvents events;
  events.notice = [&console](const std::string& text) { console.err(text); };
  // Each target is checked with the same shared changes; only the address differs per unit.
  const std::vector<Changes> each(cmd.targets.size(), changes);
  const fleet::SeriesCheck check = fleet::check_address_series(cmd.targets, each, first, options, cmd.fleet.attempts,
                                                               events, [] { return stop_requested(); });
  // A stop during the checking pass ends the run before any unit has been written.
  if (check.stopped) return stopped_before_run(cmd, "stopped while reading the units; nothing written", console);
  for (const auto& note : check.notes) console.err(note);
  // One refused address refuses the whole run, so no unit gets part of a series.
  if (!check.refusals.empty()) {
    for (const auto& r : check.refusals) console.err(r);
    return refuse_run(cmd, kExitRefused,
                      std::to_string(check.refusals.size()) + (check.refusals.size() == 1 ? " address" : " addresses") +
                          " refused; nothing written",
                      console);
  }
  return run_fleet(
      cmd.targets, cmd.fleet,
      [&](fleet::UnitContext& unit) {
        // The index matches the target order of the checking pass, so the reading used is this
        // unit's.
        if (auto early = unread(check.readings[unit.index()])) return *early;
        Changes mine = changes;
        // The unit's own address is added on top of the shared changes, derived from the first
        // address and the unit's position in the list.
        mine.push_back(fleet::series_change(first, unit.index()));
        return apply_job(unit, cmd.fleet, mine, apply);
      },
      console);
}

}  // namespace veltra::cli
