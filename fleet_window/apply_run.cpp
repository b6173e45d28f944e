/*
 * Turns the apply form's choice into a CheckedApply, and a unit's ApplyOutcome into the text its
 * row and the preview show. checkApplyInput branches on the source: typed values are parsed one by
 * one and then checked for shared identity; a document gives changes for every selected unit plus
 * its identity rule; a CSV plan gives its targets and changes by host. writeVerdict gives status
 * and reason for each End and read-back state, and previewUnit turns a dry run into its change
 * rows or any other end into a problem.
 */
#include "fleet_window/apply_run.h"

#include <QHostAddress>
#include <algorithm>

#include "fleet/input/csv_plan.h"
#include "fleet/input/settings_document.h"
#include "fleet_window/input_path.h"
#include "link/core/hex.h"
#include "link/net/latin1.h"

namespace veltra::fleet_window {
namespace {

using link::Code;

QString keyText(const link::Setting& s) { return net::from_latin1(s.key); }

QString namesText(const std::vector<Code>& codes) {
  QStringList names;
  for (Code c : codes) names << keyText(*link::find_setting(c));
  return names.join(QStringLiteral(", "));
}

QString shown(const link::UnitSettings& settings, const link::Setting& info) {
  // A secret shows masked on both sides, so a preview never shows a password.
  if (info.secret) return QString::fromLatin1(fleet::kMaskedPassword);
  return QString::fromStdString(fleet::value_shown(settings, info.code));
}

Result<CheckedApply> typedValues(const ApplyInput& input, int selectedUnits) {
  CheckedApply out;
  // The first value that does not parse refuses the whole input with its text.
  if (selectedUnits < 1) return fail(std::string("Select the units to change."));
  for (const auto& [setting, text] : input.values) {
    auto change = fleet::typed_change(*setting, text);
    if (!change) return fail(change.error().text);
    // With successive addresses, the typed STATIC_IP becomes the series start, kept out of the
    // changes every unit would get.
    if (setting->code == Code::STATIC_IP && input.successiveAddresses) {
      out.seriesStart = QHostAddress(text).toIPv4Address();
      continue;
    }
    out.changes.push_back(*change);
  }
  // Copied onto several units they would give duplicate MACs, names and addresses.
  if (auto shared = fleet::check_no_shared_identity(out.changes, static_cast<std::size_t>(selectedUnits)); !shared)
    return fail(shared.error());
  return out;
}

}  // namespace

Result<CheckedApply> checkApplyInput(const ApplyInput& input, int selectedUnits) {
  // Worked out for every source, though typed values never use the path.
  const fleet::InputPath file = inputPath(input.path);
  switch (input.source) {
    case ApplyInput::Source::Values: return typedValues(input, selectedUnits);
    case ApplyInput::Source::Document: {
      // A document needs selected units; a plan does not, since it names its own hosts.
      if (selectedUnits < 1) return fail(std::string("Select the units to change."));
      auto document = fleet::document_from_file(file);
      if (!document) return fail(document.error().text);
      CheckedApply out;
      out.source = input.source;
      out.changes = std::move(document->changes);
      out.identity = fleet::identity_rule(*document);
      return out;
    }
    case ApplyInput::Source::Plan: {
      auto plan = fleet::plan_from_csv(file);
      if (!plan) return fail(plan.error().text);
      // A plan that parses but names no host is refused, as it would write nothing.
      if (plan->hosts.empty()) return fail(file.name + ": the plan names no unit");
      CheckedApply out;
      out.source = input.source;
      out.planTargets = std::move(plan->targets);
      out.plan = std::move(plan->changes);
      return out;
    }
  }
  // Reached only with a source value outside the three listed.
  return fail(std::string("no values"));
}

fleet::UnitVerdict writeVerdict(const fleet::ApplyOutcome& o, const fleet::IdentityRule& identity) {
  using End = fleet::ApplyOutcome::End;
  using ReadBack = fleet::ApplyOutcome::ReadBack;
  using fleet::UnitStatus;
  // For example 5 sent of 13 reads "5 of 13", and a stop then gives "after 5 of 13 write
  // commands".
  const std::string progress = std::to_string(o.sent) + " of " + std::to_string(o.total);
  switch (o.end) {
    case End::Silent: return {UnitStatus::Silent, "no response; nothing written"};
    case End::StoppedReading: return {UnitStatus::Interrupted, "before writing; nothing written"};
    case End::OtherUnit: return {UnitStatus::Failed, o.refusal + "; nothing written"};
    case End::UnfitIdentity: return {UnitStatus::Failed, identity.unfit_reason + "; nothing written"};
    case End::UnknownValues:
      return {UnitStatus::Failed, "no reply for " + namesText(o.unknown).toStdString() + "; nothing written"};
    // A dry run's verdict is left empty for the caller to phrase.
    case End::DryRun: return {};
    case End::StoppedWriting: return {UnitStatus::Interrupted, "after " + progress + " write commands"};
    case End::Written: break;
  }
  // Only End::Written gets here, so what is said depends on the read-back.
  switch (o.read_back) {
    case ReadBack::NotAsked: return {UnitStatus::Ok, progress + " written"};
    // Writes are not answered: a unit that fell silent shows at the read-back.
    case ReadBack::Silent: return {UnitStatus::Silent, "silent after " + progress};
    case ReadBack::Stopped: return {UnitStatus::Interrupted, "while reading back; not verified"};
    case ReadBack::Done: break;
  }
  // All thirteen matching is Ok; any differing name fails the unit and is listed.
  if (o.differing.empty()) return {UnitStatus::Ok, "read back: all settings match"};
  return {UnitStatus::Failed, "read back differs: " + namesText(o.differing).toStdString()};
}

PreviewUnit previewUnit(const fleet::ApplyOutcome& o, const fleet::UnitVerdict& verdict) {
  PreviewUnit unit;
  // Any end but a dry run shows as a problem: the verdict's reason, or its status name when the
  // reason is empty.
  if (o.end != fleet::ApplyOutcome::End::DryRun) {
    unit.problem = QString::fromStdString(verdict.reason.empty() ? fleet::status_name(verdict.status) : verdict.reason);
    return unit;
  }
  // The MAC shows only when the read got it; otherwise unit.mac stays empty.
  if (std::find(o.before.missing.begin(), o.before.missing.end(), Code::MAC) == o.before.missing.end())
    unit.mac = QString::fromStdString(link::format_mac(o.before.settings.mac));
  for (Code c : o.changed) {
    const link::Setting& info = *link::find_setting(c);
    unit.changes.push_back({keyText(info), shown(o.before.settings, info), shown(o.wanted, info)});
  }
  // Identity settings the rule held back are listed by name.
  for (Code c : o.kept) unit.kept << keyText(*link::find_setting(c));
  return unit;
}

}  // namespace veltra::fleet_window
