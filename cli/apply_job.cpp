#include "cli/apply_job.h"

#include <QJsonArray>
#include <algorithm>

#include "cli/settings_reading.h"
#include "cli/stop.h"
#include "cli/unit_command.h"
#include "link/net/latin1.h"

namespace veltra::cli {
namespace {

using link::Code;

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
  for (const link::Setting& identity : link::IDENTITY_SETTINGS)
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

// Compares the read-back with what was written: one JSON entry and one
// line per setting that differs or did not answer.
QJsonArray read_back_differences(const link::UnitSettings& wanted, const net::SettingsRead& after, bool showSecrets,
                                 std::vector<std::string>& lines) {
  QJsonArray differences;
  for (const auto& info : link::settings_in_write_order()) {
    const bool missing = holds(after.missing, info.code);
    if (!missing && value_text(after.settings, info.code) == value_text(wanted, info.code)) continue;
    QJsonObject d;
    d.insert("setting", net::from_latin1(info.key));
    const bool secret = info.secret && !showSecrets;
    if (!secret) d.insert("wrote", value_json(wanted, info.code));
    if (missing) {
      lines.push_back(std::string(info.key) + ": no reply to the read-back");
    } else {
      if (!secret) d.insert("unit", value_json(after.settings, info.code));
      lines.push_back(std::string(info.key) + ": wrote " + shown(wanted, info.code, showSecrets) + ", unit has " +
                      shown(after.settings, info.code, showSecrets));
    }
    differences.append(d);
  }
  return differences;
}

UnitResult verify_job(UnitResult r, const QString& address, net::UdpClient& client, const FleetOptions& options,
                      const link::UnitSettings& wanted, bool showSecrets) {
  net::SettingsRead after;
  if (auto stop = read_or_fail(client, address, options, after, "not verified")) {
    if (stop->status == UnitStatus::Silent) return failed("13 write commands sent, but the read-back got no response");
    return *stop;
  }
  std::vector<std::string> lines;
  const QJsonArray differences = read_back_differences(wanted, after, showSecrets, lines);
  r.json.insert("verified", differences.isEmpty());
  r.json.insert("differences", differences);
  if (differences.isEmpty()) {
    r.lines.push_back("read back: all settings match");
    return r;
  }
  r.status = UnitStatus::Failed;
  r.exitCode = kExitFailed;
  r.lines.push_back("read back: " + std::to_string(differences.size()) +
                    (differences.size() == 1 ? " setting differs" : " settings differ"));
  r.lines.insert(r.lines.end(), lines.begin(), lines.end());
  return r;
}

}  // namespace

UnitResult apply_job(const QString& address, net::UdpClient& client, const FleetOptions& options,
                     const Changes& asked, const ApplyOptions& apply, std::vector<Code>* keptOut) {
  net::SettingsRead before;
  if (auto stop = read_or_fail(client, address, options, before, "nothing written")) return *stop;
  if (!apply.identity.unfit.empty() && identity_written(apply.identity, before)) {
    UnitResult r = failed(apply.identity.unfitReason + "; nothing written", kExitBadFile);
    r.json.insert("written", 0);
    return r;
  }
  std::vector<Code> kept;
  const Changes changes = for_this_unit(asked, apply.identity, before, kept);
  if (keptOut) *keptOut = kept;
  if (const auto unknown = unknown_values(before, changes); !unknown.empty()) {
    UnitResult r = failed("no reply for " + names_text(unknown) + "; nothing written");
    r.json.insert("missing", names_json(unknown));
    r.json.insert("written", 0);
    return r;
  }
  link::UnitSettings wanted = before.settings;
  apply_changes(wanted, changes);
  std::vector<Code> changed;
  for (const auto& info : link::settings_in_write_order())
    if (value_text(wanted, info.code) != value_text(before.settings, info.code)) changed.push_back(info.code);

  const std::size_t total = link::settings_in_write_order().size();
  const std::size_t sent = net::send_settings(client, address, wanted, keep_going, count_write_command);
  if (sent < total) {
    UnitResult r = interrupted("stopped after " + std::to_string(sent) + " of " + std::to_string(total) +
                               " write commands; the unit may hold part of the new settings");
    r.json.insert("written", static_cast<int>(sent));
    return r;
  }
  UnitResult r;
  r.json.insert("written", static_cast<int>(sent));
  r.json.insert("changed", names_json(changed));
  if (!kept.empty()) r.json.insert("kept", names_json(kept));
  r.lines.push_back(std::to_string(sent) + " write commands sent");
  r.lines.push_back(changed.empty() ? "no value changed" : "changed " + names_text(changed));
  if (!apply.verify) return r;
  return verify_job(std::move(r), address, client, options, wanted, apply.showSecrets);
}

}  // namespace veltra::cli
