#include "fleet/write/apply_settings.h"

#include <algorithm>

#include "link/core/requests.h"

namespace veltra::fleet {
namespace {

using link::Code;

bool holds(const std::vector<Code>& codes, Code c) { return std::find(codes.begin(), codes.end(), c) != codes.end(); }

bool changes_hold(const Changes& changes, Code c) {
  return std::any_of(changes.begin(), changes.end(), [c](const Change& ch) { return ch.info.code == c; });
}

// Whether the rule gives this unit the identity settings among the changes.
bool identity_written(const IdentityRule& rule, const net::SettingsRead& unit) {
  return rule.always || (rule.source && !holds(unit.missing, Code::MAC) && unit.settings.mac == *rule.source);
}

// The changes less the identity settings, unless the rule lets this unit
// have them; kept names those left out.
Changes for_this_unit(const Changes& changes, const IdentityRule& rule, const net::SettingsRead& unit,
                      std::vector<Code>& kept) {
  if (identity_written(rule, unit)) return changes;
  Changes out;
  for (const Change& c : changes)
    if (c.info.identity_rank == 0) out.push_back(c);
  for (const link::Setting& identity : link::kIdentitySettings)
    if (changes_hold(changes, identity.code) || holds(rule.unfit, identity.code)) kept.push_back(identity.code);
  return out;
}

// A writable setting that could not be read and is not given would be
// written with a made-up value: those refuse the write.
std::vector<Code> unknown_values(const net::SettingsRead& before, const Changes& changes) {
  std::vector<Code> unknown;
  for (Code c : before.missing)
    if (!changes_hold(changes, c) && link::find_setting(c)->writable()) unknown.push_back(c);
  return unknown;
}

AuditedUnit audited(const UnitContext& unit, const net::SettingsRead& read) {
  AuditedUnit out{unit.host(), std::nullopt};
  if (!holds(read.missing, Code::MAC)) out.mac = read.settings.mac;
  return out;
}

// How many of the write commands went out, or why the audit log refused
// the line of the next one (which then did not go, nor those after it).
Result<std::size_t> write_all(UnitContext& unit, const ApplyRequest& request, const net::SettingsRead& before,
                              const link::UnitSettings& wanted) {
  const auto order = link::settings_in_write_order();
  const AuditedUnit who = audited(unit, before);
  std::size_t sent = 0;
  unit.writing(0, static_cast<int>(order.size()));
  return net::send_write_commands(
      unit.client(), unit.address(), order.size(),
      [&](std::size_t i) -> Result<link::Bytes> {
        const link::Setting& setting = order[i];
        // Recorded before it goes out: a run killed now leaves the line.
        if (auto recorded = request.audit->record_write(
                who, setting, holds(before.missing, setting.code) ? nullptr : &before.settings, wanted);
            !recorded)
          return fail(recorded.error());
        return link::write_command(wanted, setting.code);
      },
      net::kWritePauseMs, unit.keep_going_function(),
      [&] { unit.writing(static_cast<int>(++sent), static_cast<int>(order.size())); });
}

// Reads the unit back into out, or says why the audit log refused a line of it.
Result<void> read_back(UnitContext& unit, const ApplyRequest& request, ApplyOutcome& out) {
  unit.reading();
  out.after = net::read_settings(unit.client(), unit.address(), request.attempts, unit.keep_going_function());
  if (!unit.keep_going() && !out.after.complete()) {
    out.read_back = ApplyOutcome::ReadBack::Stopped;
    return {};
  }
  if (out.after.silent) {
    out.read_back = ApplyOutcome::ReadBack::Silent;
    return {};
  }
  out.read_back = ApplyOutcome::ReadBack::Done;
  const AuditedUnit who = audited(unit, out.before);
  for (const auto& info : link::settings_in_write_order()) {
    const bool confirmed = !holds(out.after.missing, info.code) &&
                           value_text(out.after.settings, info.code) == value_text(out.wanted, info.code);
    if (!confirmed) out.differing.push_back(info.code);
    if (auto recorded = request.audit->record_read_back(who, info, out.wanted, confirmed); !recorded)
      return fail(recorded.error());
  }
  return {};
}

// No unit may be written unrecorded: a line the audit log does not take
// stops the whole run, and the unit ends with the reason.
Failure<std::string> unrecorded(UnitContext& unit, const std::string& reason) {
  unit.stop_run();
  return fail(reason + "; that write command and those after it were not sent");
}

}  // namespace

Result<ApplyOutcome> apply_settings(UnitContext& unit, const ApplyRequest& request) {
  ApplyOutcome out;
  unit.reading();
  out.before = net::read_settings(unit.client(), unit.address(), request.attempts, unit.keep_going_function());
  if (!unit.keep_going() && !out.before.complete()) {
    out.end = ApplyOutcome::End::StoppedReading;
    return out;
  }
  if (out.before.silent) {
    out.end = ApplyOutcome::End::Silent;
    return out;
  }
  if (auto same = unit.confirm(out.before); !same) {
    out.end = ApplyOutcome::End::OtherUnit;
    out.refusal = same.error();
    return out;
  }
  if (!request.identity.unfit.empty() && identity_written(request.identity, out.before)) {
    out.end = ApplyOutcome::End::UnfitIdentity;
    return out;
  }
  const Changes changes = for_this_unit(request.changes, request.identity, out.before, out.kept);
  out.unknown = unknown_values(out.before, changes);
  if (!out.unknown.empty()) {
    out.end = ApplyOutcome::End::UnknownValues;
    return out;
  }
  out.wanted = out.before.settings;
  apply_changes(out.wanted, changes);
  out.changed = changed_settings(out.before.settings, out.wanted);
  out.total = link::settings_in_write_order().size();
  if (request.dry_run) {
    out.end = ApplyOutcome::End::DryRun;
    return out;
  }
  const auto sent = write_all(unit, request, out.before, out.wanted);
  if (!sent) return unrecorded(unit, sent.error());
  out.sent = *sent;
  if (out.sent < out.total) {
    out.end = ApplyOutcome::End::StoppedWriting;
    return out;
  }
  out.end = ApplyOutcome::End::Written;
  if (request.verify)
    if (auto read = read_back(unit, request, out); !read) return unrecorded(unit, read.error());
  if (request.notes) request.notes->written(unit.address(), out.before, out.wanted);
  return out;
}

}  // namespace veltra::fleet
